// Entry of setup.exe: builds the real platform and window system and hands over to
// start_program. Everything else lives in the jev_app library, which the tests link.
#include <cstdlib>

#include "app/crash_cleanup.h"
#include "app/program.h"
#include "platform/win32/crash_handler_win32.h"
#include "platform/win32/ui_window_system_win32.h"
#include "platform/win32/win32_platform.h"

extern "C" int __stdcall wWinMain(void* instance, void* previous, wchar_t* command_line, int show);

// The C++ runtime's default terminate handler names the exception's type on stderr, which a
// window program does not have, and brings a demangler of about 40 KB into every package.
// This one removes the run's temporary files, as a crash does, and ends the process as the
// runtime's would; the linker takes it instead of the runtime's because it is defined here, in
// an object of the program itself.
namespace __gnu_cxx {
void __verbose_terminate_handler();
void __verbose_terminate_handler() {
  jev::app::clean_up_after_crash();
  std::abort();
}
}  // namespace __gnu_cxx

extern "C" int __stdcall wWinMain(void*, void*, wchar_t*, int) {
  using jev::platform::win32::Win32Platform;
  // A crash (a plug-in runs in this process) removes this run's temporary files and ends it.
  jev::platform::win32::install_crash_handler(&jev::app::clean_up_after_crash);
  Win32Platform backend(Win32Platform::ComStart::later);
  jev::platform::Platform platform = backend.platform();
  // First, so that the window system's set-up (COM included: it loads most of the libraries
  // that the image loads on first use) already runs beside it.
  const jev::app::KeyWarmUp warm_up(platform);
  backend.start_com();
  jev::platform::win32::Win32WindowSystem windows;
  return jev::app::start_program(platform, windows);
}
