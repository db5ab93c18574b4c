// Mirrors the install or removal progress on the program's taskbar button: between start and
// stop an 80 ms timer shows taskbar_progress_value out of 100; stop removes the display.
// Without the shell's taskbar object, start does nothing and stop's calls answer -1.
#pragma once

#include <cstdint>

#include "config/state.h"
#include "platform/window.h"

namespace jev::ui {

class TaskbarProgress {
 public:
  // `windows` and `state` must outlive the object.
  TaskbarProgress(platform::WindowSystem& windows, const config::State& state)
      : windows_(windows), state_(state) {}
  ~TaskbarProgress();
  TaskbarProgress(const TaskbarProgress&) = delete;
  TaskbarProgress& operator=(const TaskbarProgress&) = delete;

  // start_taskbar_progress: `window` is the system handle of the main window.
  void start(std::uintptr_t window);
  // stop_taskbar_progress.
  void stop();
  // One timer tick: shows the current value (as is, also outside 0..100).
  void tick();
  bool running() const { return timer_id_ != 0; }

 private:
  platform::WindowSystem& windows_;
  const config::State& state_;
  std::uintptr_t window_ = 0;
  int timer_id_ = 0;
};

}  // namespace jev::ui
