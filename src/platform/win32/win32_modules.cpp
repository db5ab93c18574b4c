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

namespace {

// Longest time one call dispatches messages before it returns to the caller's work. Timer and
// paint messages are made anew whenever the queue runs dry: when drawing a page takes longer
// than a timer's period, the queue would never be empty and the caller would never go on.
constexpr DWORD k_pump_slice_ms = 30;

}  // namespace

void Win32Pump::pump_pending() {
  const DWORD start = ::GetTickCount();
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
    if (::GetTickCount() - start >= k_pump_slice_ms) return;
  }
}

}  // namespace jev::platform::win32
