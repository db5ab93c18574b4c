// Code page 936 conversion on Windows: always the explicit code page, never CP_ACP, so the
// program reads its GBK data alike on every system language.
#include <windows.h>

#include "common/codepage.h"

namespace jev::common {
namespace {

constexpr UINT k_gbk = 936;

// Calls the API twice, first with no buffer to get the length, then to fill it: the GBK bytes D6
// D0 give a count of 1. Flags of 0 let malformed bytes through as substitutes instead of failing.
std::wstring to_wide(UINT code_page, std::string_view text) {
  // The API rejects a length of 0, so empty text returns early.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int count = ::MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  if (count <= 0) return {};
  // The explicit input length means the count includes no terminating zero.
  std::wstring out(static_cast<std::size_t>(count), L'\0');
  ::MultiByteToWideChar(code_page, 0, text.data(), size, out.data(), count);
  return out;
}

// The last two arguments must stay null for CP_UTF8; characters missing from GBK are therefore
// replaced without notice.
std::string from_wide(UINT code_page, std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int count =
      ::WideCharToMultiByte(code_page, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return {};
  std::string out(static_cast<std::size_t>(count), '\0');
  ::WideCharToMultiByte(code_page, 0, text.data(), size, out.data(), count, nullptr, nullptr);
  return out;
}

// Copies nothing, so `text` must outlive the view; relies on the 16-bit wchar_t of Windows.
std::wstring_view as_wide(std::u16string_view text) {
  return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}

std::u16string as_u16(const std::wstring& text) {
  return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

}  // namespace

std::u16string gbk_to_utf16(std::string_view gbk) {
  return as_u16(to_wide(k_gbk, gbk));
}

std::string utf16_to_gbk(std::u16string_view utf16) {
  return from_wide(k_gbk, as_wide(utf16));
}

// Goes through UTF-16, since the system converts only to or from it.
std::string gbk_to_utf8(std::string_view gbk) {
  return from_wide(CP_UTF8, to_wide(k_gbk, gbk));
}

std::string utf8_to_gbk(std::string_view utf8) {
  return from_wide(k_gbk, to_wide(CP_UTF8, utf8));
}

}  // namespace jev::common
