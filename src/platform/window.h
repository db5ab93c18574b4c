// The window seam: what the user-interface layer asks of a windowing backend. The model in
// ui/ describes each control as a ControlProps record; a backend renders those records (win32/:
// real skinned windows; fake/: a recorder for tests) and reports user input back through
// WindowEvents. Texts are GBK; pictures and skins are the bytes of image files.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace jev::platform {

using Bytes = std::vector<std::uint8_t>;

// The kinds of control the wizard is made of (the skinned kinds plus a few plain ones).
enum class ControlKind {
  button,          // skinned push button
  edit,            // text box (single line, or multi-line read-only for the licence)
  label,           // text label
  check_box,       // skinned check box
  group,           // decorative frame
  super_button,    // large skinned button
  progress_bar,    // skinned progress bar
  picture,         // picture box
  picture_button,  // small caption button (close, minimise)
  frame,           // the skin surface that covers the whole window
  group_box,       // plain container, not drawn
  tab,             // plain page container, not drawn
  timer,           // not drawn
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// How a label draws its text; `custom` false means the backend's default look.
struct TextLook {
  bool custom = false;
  int font_size = 9;         // points
  bool glow = false;         // a soft light halo around the glyphs
  int effect = 0;            // text-effect setting, kept as configured
  std::uint32_t colour = 0;  // 0x00BBGGRR
  bool operator==(const TextLook&) const = default;
};

// Everything a backend needs to draw one control. `screen` is the place in window client
// coordinates, already resolved by the model; `place` is as the model holds it (relative to
// the parent).
struct ControlProps {
  std::string name;
  ControlKind kind = ControlKind::label;
  std::string parent;  // empty: the window itself
  Rect place;
  Rect screen;
  bool visible = true;
  bool enabled = true;
  std::string caption;
  int value = 0;              // check state (1 ticked) or progress (0..100)
  Bytes picture;              // JPEG, PNG or BMP file bytes
  std::array<Bytes, 3> skin;  // state images: normal, hot, pressed (progress: back, bar)
  std::uint32_t colour = 0;   // 0xAARRGGBB tint of the frame
  std::string style;          // style name from the form, GBK
  TextLook text;
  bool multiline = false;  // edit box shows a read-only multi-line text
  std::string tag;         // free text the program attaches
  // A label that acts when pressed (a link): drawn and hit above the controls it overlaps, and
  // reached by the keyboard like a button.
  bool link = false;
  // Label text stands on the bottom edge: a longer text grows upwards, one line stays low.
  bool text_bottom = false;
};

enum class ControlEvent { click, press, enter, leave, pointer_move };
// Keys the windows pass on (Shift+Tab is back_tab); other keys stay with the system.
enum class Key { tab, back_tab, enter, space, escape };
enum class Pointer { arrow, ibeam };

// Display states reported on placement changes (the system's show-state numbers).
inline constexpr int k_show_normal = 1;
inline constexpr int k_show_minimised = 2;
inline constexpr int k_show_maximised = 3;

// Receives user input from a window. Called on the user-interface thread.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void on_control_event(const std::string& name, ControlEvent event) = 0;
  // The user typed into an edit box: `text` is its whole new content.
  virtual void on_text_changed(const std::string& name, const std::string& text) = 0;
  // The system close command (Alt+F4, taskbar menu); the handler decides.
  virtual void on_close_request() = 0;
  // Moved, resized, minimised or restored; `show_state` as the constants above.
  virtual void on_placement_changed(int show_state) = 0;
  // A key pressed while the window or one of its edit boxes has the keyboard focus (typing in
  // an edit box is not reported, nor is a key held down, except Tab).
  virtual void on_key(Key key) = 0;
};

struct WindowSpec {
  std::string title;
  Rect place;
  bool dialog_frame = false;  // false: borderless skinned window; true: small dialog frame
};

// One top-level window with its controls. Destroying the object destroys the window.
class Window {
 public:
  virtual ~Window() = default;
  virtual void add_control(const ControlProps& props) = 0;
  // Replaces the drawn state of the control with the same name.
  virtual void update_control(const ControlProps& props) = 0;
  virtual void remove_control(const std::string& name) = 0;
  virtual void set_title(const std::string& title) = 0;
  // `icon_file`: the bytes of an .ico file; empty keeps the current icon.
  virtual void set_icon(const Bytes& icon_file) = 0;
  virtual void set_visible(bool visible) = 0;
  virtual void set_place(const Rect& place) = 0;
  virtual void minimise() = 0;
  virtual bool is_minimised() = 0;
  virtual void activate() = 0;
  virtual void redraw() = 0;
  virtual void set_pointer(Pointer pointer) = 0;
  // Shows the keyboard focus on control `name` (empty: on none); an edit box also gets the
  // system's keyboard focus, so that typing goes into it.
  virtual void set_focus(const std::string& name) = 0;
  // Lets the system move the window with the mouse, as a press on a caption bar would.
  virtual void begin_drag() = 0;
  // An invisible child window (class "Static") carrying `caption`, for other modules in the
  // process to find. Kept until the window is destroyed.
  virtual void add_message_window(const std::string& caption) = 0;
  // The system handle of the window (HWND), 0 when there is none.
  virtual std::uintptr_t handle() = 0;
};

// The taskbar button's progress display (the shell's taskbar list). Every call answers -1
// without doing anything when the shell object is unavailable; otherwise the system's result.
class Taskbar {
 public:
  virtual ~Taskbar() = default;
  virtual bool available() = 0;
  virtual void release() = 0;
  virtual std::int32_t set_progress_value(std::uintptr_t window, std::int64_t completed,
                                          std::int64_t total) = 0;
  virtual std::int32_t set_progress_state(std::uintptr_t window, std::uint32_t flags) = 0;
};

struct ScreenSize {
  int width = 0;
  int height = 0;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // Creates a hidden window; nullptr when the system refuses.
  virtual std::unique_ptr<Window> create_window(const WindowSpec& spec, WindowEvents& events) = 0;
  // Periodic timer on the user-interface thread; returns an id > 0, or 0 on failure.
  virtual int start_timer(std::uint32_t period_ms, std::function<void()> tick) = 0;
  virtual void stop_timer(int id) = 0;
  // Runs the message loop until quit() or until no window is left.
  virtual int run_message_loop() = 0;
  virtual void quit(int code) = 0;
  virtual ScreenSize screen_size() = 0;
  // The system colour of dialog faces, 0x00BBGGRR.
  virtual std::uint32_t dialog_face_colour() = 0;
  virtual void beep() = 0;
  // The shell's icon of the file at `path` drawn width x height on `back_colour`
  // (0x00BBGGRR), as 32-bit pixel rows bottom-up (blue, green, red, unused); nullopt when
  // nothing can be drawn. An unknown file gives a plain rectangle of the colour.
  virtual std::optional<Bytes> draw_file_icon(const std::string& path, int width, int height,
                                              std::uint32_t back_colour) = 0;
  virtual Taskbar& taskbar() = 0;
};

}  // namespace jev::platform
