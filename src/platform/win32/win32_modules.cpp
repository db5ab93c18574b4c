// DLL loading and message pumping on Windows.
#include "platform/win32/win32_modules.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace jev::platform::win32 {

void* Win32Modules::load(const std::string& path) {
  return ::LoadLibraryW(wide(path).c_str());
}

void* Win32Modules::find_export(void* module, const std::string& name) {
  if (module == nullptr) return nullptr;
  FARPROC proc = ::GetProcAddress(static_cast<HMODULE>(module), name.c_str());
  return reinterpret_cast<void*>(proc);
}

void Win32Pump::pump_pending() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

}  // namespace jev::platform::win32
