// The real window system: skinned borderless windows drawn with GDI+, timers on a hidden
// message window, the taskbar list of the shell, and the message loop. Create it on the
// user-interface thread after COM is initialised (Win32Platform does that) and keep it until
// the windows are gone.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/window.h"

namespace jev::platform::win32 {

class Win32Taskbar;
class PictureCache;

class Win32WindowSystem : public WindowSystem {
 public:
  Win32WindowSystem();
  ~Win32WindowSystem() override;
  Win32WindowSystem(const Win32WindowSystem&) = delete;
  Win32WindowSystem& operator=(const Win32WindowSystem&) = delete;

  std::unique_ptr<Window> create_window(const WindowSpec& spec, WindowEvents& events) override;
  int start_timer(std::uint32_t period_ms, std::function<void()> tick) override;
  void stop_timer(int id) override;
  int run_message_loop() override;
  void quit(int code) override;
  ScreenSize screen_size() override;
  std::uint32_t dialog_face_colour() override;
  void beep() override;
  std::optional<Bytes> draw_file_icon(const std::string& path, int width, int height,
                                      std::uint32_t back_colour) override;
  Taskbar& taskbar() override;

  // Runs the tick of timer `id` (called from the timer window's procedure).
  void run_timer(std::uintptr_t id);

 private:
  std::uintptr_t gdiplus_token_ = 0;
  void* timer_window_ = nullptr;  // HWND of a message-only window
  std::map<int, std::function<void()>> timers_;
  int next_timer_ = 1;
  std::unique_ptr<Win32Taskbar> taskbar_;
  std::unique_ptr<PictureCache> pictures_;  // decoded pictures shared by all windows
};

}  // namespace jev::platform::win32
