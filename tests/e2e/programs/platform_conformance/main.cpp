// Conformance program of the Windows backend: runs every check group and exits with the
// number of failed checks (0 when all passed).
#include <cstdio>

#include "conformance.h"
#include "platform/win32/win32_platform.h"

int wmain(int, wchar_t**) {
  jev::platform::win32::Win32Platform backend;
  jev::platform::Platform p = backend.platform();
  jev::conformance::Checker c;
  jev::conformance::file_checks(p, c);
  jev::conformance::registry_checks(p, c);
  jev::conformance::system_checks(p, c);
  std::printf("%d failed\n", c.failures());
  std::fflush(stdout);
  return c.failures() > 100 ? 100 : c.failures();
}
