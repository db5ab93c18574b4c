// DLL loading and message pumping on Windows.
#include "platform/win32/win32_modules.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

#if defined(__i386__)
#include "platform/win32/call_export_x86.h"
#endif

namespace jev::platform::win32 {

void* Win32Modules::load(const std::string& path) {
  return ::LoadLibraryW(wide(path).c_str());
}

void* Win32Modules::find_export(void* module, const std::string& name) {
  if (module == nullptr) return nullptr;
  FARPROC proc = ::GetProcAddress(static_cast<HMODULE>(module), name.c_str());
  return reinterpret_cast<void*>(proc);
}

#if defined(__i386__)

// 32-bit: the arguments go to the stack in the Windows API convention through the assembly
// trampoline, which puts the stack pointer back itself whatever the export removed.
std::uintptr_t Win32Modules::call_export(void* function,
                                         const std::array<std::uintptr_t, 15>& arguments) {
  std::uint32_t words[15];
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    words[i] = static_cast<std::uint32_t>(arguments[i]);
  }
  return jev_call_export_x86(function, words);
}

#else

// 64-bit: one calling convention; the caller owns the stack, so an export declared with fewer
// parameters simply does not look at the rest.
std::uintptr_t Win32Modules::call_export(void* function,
                                         const std::array<std::uintptr_t, 15>& arguments) {
  using Export = std::uintptr_t (*)(std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t,
                                    std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t,
                                    std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t,
                                    std::uintptr_t, std::uintptr_t, std::uintptr_t);
  const auto call = reinterpret_cast<Export>(function);
  const auto& a = arguments;
  return call(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12],
              a[13], a[14]);
}

#endif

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
