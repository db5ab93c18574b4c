// GBK <-> UTF-16 for the Windows backend, over the shared code page 936 conversion.
#include "platform/win32/wide_text.h"

#include <windows.h>

#include "common/codepage.h"

namespace jev::platform::win32 {

std::wstring wide(std::string_view gbk) {
  std::u16string text = common::gbk_to_utf16(gbk);
  return std::wstring(text.begin(), text.end());
}

std::string narrow(std::wstring_view utf16) {
  std::u16string text(utf16.begin(), utf16.end());
  return common::utf16_to_gbk(text);
}

int show_command(int show) {
  // ShowWindow: 0 hidden, 1 normal, 2 minimised, 3 maximised.
  switch (show) {
    case 0:
      return SW_HIDE;
    case 2:
      return SW_SHOWMINIMIZED;
    case 3:
      return SW_SHOWMAXIMIZED;
    default:
      return SW_SHOWNORMAL;
  }
}

}  // namespace jev::platform::win32
