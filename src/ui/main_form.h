// The wizard's main form `窗口`: its controls as the form defines them, the page switch, the
// initial layout, the licence view, the progress display of timer 时钟1, the close question,
// minimise, pointer and drag events, and the ways the program ends itself. Install, uninstall
// and path logic register their own handlers on the controls (Form::on).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/state.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "ui/form.h"
#include "ui/plugin_messages.h"
#include "ui/taskbar_progress.h"

namespace jev::ui {

// Size and place of the main form, in pixels.
inline constexpr Rect k_main_form_place{50, 50, 589, 438};
// The fixed integer that the page container reports to plug-ins.
inline constexpr int k_page_container_value = 0;
// How long the uninstaller waits, after reporting its result, for the launcher to end.
inline constexpr std::uint32_t k_launcher_wait_ms = 10000;
// Exit code when the user confirms leaving an unfinished installation.
inline constexpr int k_exit_cancelled_default = 3;

// Appends every control of the main form, in form order, with its design place and style.
void build_main_form(Form& form);

class MainForm {
 public:
  // `state`, `platform` and `windows` must outlive the object.
  MainForm(config::State& state, platform::Platform& platform, platform::WindowSystem& windows);

  Form& form() { return form_; }
  // Creates the (hidden) window with all controls, wires the form's own event handlers and
  // starts 时钟1. False when the system refused the window (the model still works).
  bool create();
  // Shows or hides the main window itself.
  void set_window_visible(bool visible);
  // Publishes `address` in the caption of a hidden child window: `prefix` + decimal address.
  void publish_callback(const std::string& prefix, std::uintptr_t address);

  // The program's own operations on the form.
  void apply_initial_layout();
  void show_page(int page);
  void set_group_visible(const std::string& prefix, bool visible);
  // Lets pending window messages run, then shows `text` in 三_标签 unless minimised.
  void show_status(const std::string& text);
  void refresh_skin();
  bool is_minimised();
  // Opening hides the visible controls of page 1 and shows the licence view; closing hides the
  // view and shows only the page-1 controls that opening hid (one the configuration hid stays
  // hidden), and gives the keyboard focus back to where it was.
  void open_licence();
  void close_licence();
  // One tick of 时钟1: copies install_status_text / install_progress to the page.
  void on_progress_tick();
  // The close request (close button, Alt+F4, Esc); returns only when the close was refused, or
  // when it was confirmed during an install extraction (state.stop_requested is then set and
  // the install ends the program once the extraction has stopped).
  void on_close_request();
  void on_placement_changed(int show_state);
  // Ends the uninstaller with `exit_code`: reports the code to the launcher that started it
  // (which ends with it) and waits up to k_launcher_wait_ms for the launcher to be gone; then
  // runs `after_launcher` (the uninstall's removal of what the launcher kept in use: uninst.exe
  // and its emptied folders, through the uninstall's guard); deletes the run's own work
  // directory, which holds the configuration directory (the own file, in use, goes after the
  // end).
  [[noreturn]] void exit_uninstaller(int exit_code = 0,
                                     const std::function<void()>& after_launcher = {});
  // Ends the process with `exit_code` after removing what this run made in the temporary
  // folder (the configuration directory holds the payload password in clear, so no way out
  // may leave it behind). Every end of install mode goes through here.
  [[noreturn]] void end_program(int exit_code);

  // The taskbar progress bracket on the main window (start_taskbar_progress /
  // stop_taskbar_progress).
  void start_taskbar_progress();
  void stop_taskbar_progress() { taskbar_.stop(); }
  TaskbarProgress& taskbar() { return taskbar_; }

  void set_broadcaster(Broadcaster broadcaster) { broadcaster_ = std::move(broadcaster); }
  // Uninstall mode: what a close request and the uninstaller's finish button (卸载完成按钮) do.
  // Without one, both end the uninstaller with code 0.
  void set_uninstall_close(std::function<void()> handler) { uninstall_close_ = std::move(handler); }
  // Exit code used when the user confirms the close question.
  void set_cancel_exit_code(int code) { cancel_exit_code_ = code; }
  // The installation is complete (the finish page is shown): the close question says so, and
  // confirming it ends the program with 0 instead of the cancel code.
  void set_install_complete() { install_complete_ = true; }
  bool install_complete() const { return install_complete_; }

 private:
  void wire_events();
  std::vector<int> broadcast(const std::string& message_text);
  void navigate(int direction, int page);
  // A close request or the finish button of the uninstaller.
  void end_uninstall_wizard();

  config::State& state_;
  platform::Platform& platform_;
  platform::WindowSystem& windows_;
  Form form_;
  TaskbarProgress taskbar_;
  Broadcaster broadcaster_;
  std::function<void()> uninstall_close_;
  int cancel_exit_code_ = k_exit_cancelled_default;
  // Controls of page 1 that were visible when the licence view opened; closing it shows
  // exactly these again.
  std::vector<std::string> licence_hid_;
  std::string licence_focus_;  // the keyboard focus when the licence view opened
  bool close_question_open_ = false;
  bool install_complete_ = false;
};

// Ends the own process at once with `exit_code`, without running exit routines.
[[noreturn]] void terminate_process(platform::System& system, int exit_code);

// Deletes `path` with its files and subdirectories, best effort (files in use stay). Leading
// blanks are ignored; an empty path or a drive root ("C:", "C:\") is never touched.
void delete_directory_tree(platform::FileSystem& files, const std::string& path);

}  // namespace jev::ui
