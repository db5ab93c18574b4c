// The taskbar button's progress display through the shell's taskbar list object.
#pragma once

#include "platform/window.h"

namespace jev::platform::win32 {

class Win32Taskbar : public Taskbar {
 public:
  // Creates the shell object and initialises it (HrInit); when either fails the object stays
  // unavailable. COM must be set up.
  Win32Taskbar();
  ~Win32Taskbar() override;
  Win32Taskbar(const Win32Taskbar&) = delete;
  Win32Taskbar& operator=(const Win32Taskbar&) = delete;

  bool available() override { return list_ != nullptr; }
  void release() override;
  std::int32_t set_progress_value(std::uintptr_t window, std::int64_t completed,
                                  std::int64_t total) override;
  std::int32_t set_progress_state(std::uintptr_t window, std::uint32_t flags) override;

 private:
  void* list_ = nullptr;  // ITaskbarList3*
};

}  // namespace jev::platform::win32
