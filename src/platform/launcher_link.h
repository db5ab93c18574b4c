// The link between the uninstaller launcher (uninst.exe) and the uninstaller it starts. The
// launcher creates an anonymous pipe and a handle to its own process, both inheritable, and
// names them in one environment variable of the uninstaller:
//
//   JEV_UNINSTALL_LINK=<pipe write handle>,<launcher process handle>,<launcher process id>
//
// (decimal handle values, valid in the uninstaller because it inherits them). At its end the
// uninstaller writes its exit code into the pipe as 4 bytes, little-endian, and the launcher
// ends with that code; the uninstaller then waits for the launcher's process to be gone before
// it deletes uninst.exe. When the uninstaller ends without writing, the pipe breaks and the
// launcher ends with the uninstaller's own exit code. Free of <windows.h>: the launcher and the
// Windows backend both include it.
#pragma once

namespace jev::platform {

inline constexpr wchar_t k_launcher_link_variable[] = L"JEV_UNINSTALL_LINK";
// Bytes of the reported exit code.
inline constexpr unsigned k_launcher_report_size = 4;

}  // namespace jev::platform
