// The uninstaller's side of the launcher link (platform/launcher_link.h). The link is taken over
// when the backend is created, before the program starts anything: both handles are made
// non-inheritable and the variable is removed, so that programs the uninstaller runs neither
// hold the pipe open nor see a link meant for it. A variable that does not name a pipe and the
// process with the stated id is ignored.
#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/launcher_link.h"
#include "platform/win32/win32_system.h"

namespace jev::platform::win32 {
namespace {

// Reads "a,b,c" of decimal numbers; false on anything else.
bool parse_link(const std::wstring& text, std::uint64_t (&numbers)[3]) {
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && (at >= text.size() || text[at++] != L',')) return false;
    const std::size_t begin = at;
    std::uint64_t value = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
      if (at - begin >= 19) return false;
      value = value * 10 + static_cast<std::uint64_t>(text[at] - L'0');
    }
    if (at == begin) return false;
    numbers[i] = value;
  }
  return at == text.size();
}

std::wstring take_link_variable() {
  wchar_t value[96] = {};
  const DWORD n = ::GetEnvironmentVariableW(k_launcher_link_variable, value, 96);
  ::SetEnvironmentVariableW(k_launcher_link_variable, nullptr);
  return n > 0 && n < 96 ? std::wstring(value, n) : std::wstring();
}

HANDLE as_handle(std::uint64_t value) {
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
}

}  // namespace

Win32System::Win32System() : own_path_(module_path()) {
  const std::wstring text = take_link_variable();
  std::uint64_t numbers[3] = {};
  if (text.empty() || !parse_link(text, numbers)) return;
  HANDLE pipe = as_handle(numbers[0]);
  HANDLE launcher = as_handle(numbers[1]);
  if (::GetFileType(pipe) != FILE_TYPE_PIPE || ::GetProcessId(launcher) != numbers[2]) return;
  ::SetHandleInformation(pipe, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(launcher, HANDLE_FLAG_INHERIT, 0);
  report_pipe_ = pipe;
  launcher_ = launcher;
}

Win32System::~Win32System() {
  if (report_pipe_ != nullptr) ::CloseHandle(report_pipe_);
  if (launcher_ != nullptr) ::CloseHandle(launcher_);
}

bool Win32System::report_to_launcher(int exit_code) {
  if (report_pipe_ == nullptr) return false;
  const auto code = static_cast<std::uint32_t>(exit_code);
  const unsigned char bytes[k_launcher_report_size] = {
      static_cast<unsigned char>(code), static_cast<unsigned char>(code >> 8),
      static_cast<unsigned char>(code >> 16), static_cast<unsigned char>(code >> 24)};
  DWORD written = 0;
  const bool ok =
      ::WriteFile(report_pipe_, bytes, sizeof bytes, &written, nullptr) && written == sizeof bytes;
  ::CloseHandle(report_pipe_);
  report_pipe_ = nullptr;
  return ok;
}

bool Win32System::wait_for_launcher(std::uint32_t timeout_ms) {
  if (launcher_ == nullptr) return true;
  return ::WaitForSingleObject(launcher_, timeout_ms) == WAIT_OBJECT_0;
}

}  // namespace jev::platform::win32
