// The real backend as a whole, with COM set up for the shell objects of this thread.
#include "platform/win32/win32_platform.h"

#include <windows.h>

#include <objbase.h>

namespace jev::platform::win32 {

Win32Platform::Win32Platform(ComStart com) {
  if (com == ComStart::now) start_com();
}

void Win32Platform::start_com() {
  if (com_started_) return;
  com_started_ = true;
  // S_FALSE (already initialised) also needs a matching uninitialise.
  HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  com_ready_ = SUCCEEDED(hr);
}

Win32Platform::~Win32Platform() {
  if (com_ready_) ::CoUninitialize();
}

Platform Win32Platform::platform() {
  return Platform{files, registry, system, processes, shell, interaction, modules, pump};
}

}  // namespace jev::platform::win32
