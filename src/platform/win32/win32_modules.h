// DLLs and the message pump on Windows: LoadLibraryW / GetProcAddress, the call of a plug-in
// export, and a PeekMessage loop that runs what is waiting and returns (after a short time
// slice at most).
#pragma once

#include "platform/platform.h"

namespace jev::platform::win32 {

class Win32Modules : public Modules {
 public:
  void* load(const std::string& path) override;
  void* find_export(void* module, const std::string& name) override;
  std::uintptr_t call_export(void* function,
                             const std::array<std::uintptr_t, 15>& arguments) override;
};

class Win32Pump : public MessagePump {
 public:
  // A WM_QUIT met here is posted again, so that the main message loop still ends.
  void pump_pending() override;
};

}  // namespace jev::platform::win32
