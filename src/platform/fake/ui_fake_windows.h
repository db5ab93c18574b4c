// The window system of the fake backend: nothing is drawn. Windows record the controls they
// were given and every change; tests fire user input through the recorded event receiver (or
// click a point, hit-tested as a real window does) and tick timers by hand. The taskbar
// records its calls.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"

namespace jev::platform::fake {

struct FakeWindowRecord {
  WindowSpec spec;
  WindowEvents* events = nullptr;
  bool alive = true;
  bool visible = false;
  bool minimised = false;
  std::string title;
  Bytes icon;
  Rect place;
  Pointer pointer = Pointer::arrow;
  int drags = 0;
  int redraws = 0;
  int activations = 0;
  std::vector<std::string> message_windows;
  std::map<std::string, ControlProps> controls;  // the state the window draws, by name
  std::vector<std::string> order;                // names of the controls in the order added
  std::vector<ControlProps> updates;             // every add and update, in order
  std::string focused;                           // where the window shows the keyboard focus

  // The control a click at (x, y) in client coordinates reaches, or nullptr.
  const ControlProps* control_at(int x, int y) const;
  // A left click at (x, y) as the user makes it: press and click on the control hit there
  // (nothing on a disabled one). Returns the name of that control, empty when none was hit.
  std::string click_at(int x, int y);
};

struct TaskbarCall {
  std::string operation;  // "value" or "state"
  std::uintptr_t window = 0;
  std::int64_t a = 0;  // completed, or state flags
  std::int64_t b = 0;  // total
};

class FakeTaskbar : public Taskbar {
 public:
  bool available() override { return is_available; }
  void release() override { is_available = false; }
  std::int32_t set_progress_value(std::uintptr_t window, std::int64_t completed,
                                  std::int64_t total) override;
  std::int32_t set_progress_state(std::uintptr_t window, std::uint32_t flags) override;

  bool is_available = true;
  std::vector<TaskbarCall> calls;
};

class FakeWindowSystem : public WindowSystem {
 public:
  std::unique_ptr<Window> create_window(const WindowSpec& spec, WindowEvents& events) override;
  int start_timer(std::uint32_t period_ms, std::function<void()> tick) override;
  void stop_timer(int id) override;
  int run_message_loop() override { return quit_code; }
  void quit(int code) override { quit_code = code; }
  ScreenSize screen_size() override { return screen; }
  std::uint32_t dialog_face_colour() override { return face_colour; }
  void beep() override { ++beeps; }
  std::optional<Bytes> draw_file_icon(const std::string& path, int width, int height,
                                      std::uint32_t back_colour) override;
  Taskbar& taskbar() override { return taskbar_fake; }

  // Runs the tick of a running timer once; false when no such timer runs.
  bool tick(int id);
  // Ticks every running timer of `period_ms` once; the number ticked.
  int tick_period(std::uint32_t period_ms);
  std::uint32_t timer_period(int id) const;
  std::size_t running_timers() const { return timers_.size(); }

  std::vector<std::shared_ptr<FakeWindowRecord>> windows;  // every window made, in order
  bool refuse_windows = false;
  ScreenSize screen{1366, 768};
  std::uint32_t face_colour = 0xF0F0F0;
  int beeps = 0;
  int quit_code = 0;
  std::vector<std::string> icon_requests;
  FakeTaskbar taskbar_fake;

 private:
  struct Timer {
    std::uint32_t period = 0;
    std::function<void()> tick;
  };
  std::map<int, Timer> timers_;
  int next_timer_ = 1;
};

}  // namespace jev::platform::fake
