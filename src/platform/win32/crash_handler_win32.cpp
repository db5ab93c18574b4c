// The unhandled-exception filter. It ends the process itself (TerminateProcess, not
// ExitProcess): the DLLs, the crashed one included, get no detach call to run in a broken
// process.
#include "platform/win32/crash_handler_win32.h"

#include <windows.h>

#include <atomic>

namespace jev::platform::win32 {
namespace {

// How long a second crashing thread waits for the first one's clean-up.
constexpr DWORD k_wait_for_first_ms = 10000;

void (*g_clean_up)() = nullptr;
std::atomic<DWORD> g_first_thread{0};

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
  const DWORD code = info != nullptr && info->ExceptionRecord != nullptr
                         ? info->ExceptionRecord->ExceptionCode
                         : static_cast<DWORD>(EXCEPTION_NONCONTINUABLE_EXCEPTION);
  const DWORD self = ::GetCurrentThreadId();
  DWORD first = 0;
  if (g_first_thread.compare_exchange_strong(first, self)) {
    if (g_clean_up != nullptr) g_clean_up();
  } else if (first != self) {
    ::Sleep(k_wait_for_first_ms);
  }
  ::TerminateProcess(::GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void install_crash_handler(void (*clean_up)()) {
  g_clean_up = clean_up;
  ::SetUnhandledExceptionFilter(&on_unhandled_exception);
}

}  // namespace jev::platform::win32
