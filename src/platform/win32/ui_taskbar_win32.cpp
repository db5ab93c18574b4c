// The shell's taskbar list (ITaskbarList3), created from its class and interface identifier
// texts and initialised once. Without it every call answers -1.
#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>

#include "platform/win32/ui_taskbar_win32.h"

namespace jev::platform::win32 {
namespace {

constexpr wchar_t k_taskbar_class[] = L"{56FDF344-FD6D-11d0-958A-006097C9A090}";
constexpr wchar_t k_taskbar_list3[] = L"{EA1AFB91-9E28-4B86-90E9-9E9F8A5EEFAF}";
constexpr DWORD k_context_all = 0x17;  // in-process, handler, local and remote server

ITaskbarList3* as_list(void* p) {
  return static_cast<ITaskbarList3*>(p);
}

}  // namespace

Win32Taskbar::Win32Taskbar() {
  CLSID clsid;
  IID iid;
  if (FAILED(::CLSIDFromString(k_taskbar_class, &clsid)) ||
      FAILED(::CLSIDFromString(k_taskbar_list3, &iid))) {
    return;
  }
  void* list = nullptr;
  if (FAILED(::CoCreateInstance(clsid, nullptr, k_context_all, iid, &list))) return;
  // The object must be initialised once before any other call; one that refuses is not used.
  if (FAILED(as_list(list)->HrInit())) {
    as_list(list)->Release();
    return;
  }
  list_ = list;
}

Win32Taskbar::~Win32Taskbar() {
  release();
}

void Win32Taskbar::release() {
  if (list_ != nullptr) as_list(list_)->Release();
  list_ = nullptr;
}

std::int32_t Win32Taskbar::set_progress_value(std::uintptr_t window, std::int64_t completed,
                                              std::int64_t total) {
  if (list_ == nullptr) return -1;
  return as_list(list_)->SetProgressValue(reinterpret_cast<HWND>(window),
                                          static_cast<ULONGLONG>(completed),
                                          static_cast<ULONGLONG>(total));
}

std::int32_t Win32Taskbar::set_progress_state(std::uintptr_t window, std::uint32_t flags) {
  if (list_ == nullptr) return -1;
  return as_list(list_)->SetProgressState(reinterpret_cast<HWND>(window),
                                          static_cast<TBPFLAG>(flags));
}

}  // namespace jev::platform::win32
