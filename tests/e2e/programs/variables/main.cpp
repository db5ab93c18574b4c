// Expands the variables of the configuration directory named by the first argument, as the
// setup program does at start, so that the test script can compare the rewritten data.ini with
// what Wine itself reports. Exit code 0 on success, 2 without an argument.
#include <cwchar>
#include <string>

#include "common/codepage.h"
#include "config/state.h"
#include "config/variables.h"
#include "platform/win32/win32_platform.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const std::u16string dir(reinterpret_cast<const char16_t*>(argv[1]), std::wcslen(argv[1]));
  jev::platform::win32::Win32Platform backend;
  jev::platform::Platform platform = backend.platform();
  jev::config::State state;
  state.config_dir = jev::common::utf16_to_gbk(dir) + "\\";
  jev::config::expand_variables(state, platform);
  return 0;
}
