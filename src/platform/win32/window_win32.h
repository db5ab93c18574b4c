// One skinned top-level window: the controls are drawn by the window itself (GDI+, double
// buffered) except edit boxes, which are real EDIT children. Mouse input is hit-tested against
// the drawn controls and reported as enter, leave, press and click events; Tab, Enter, Space
// and Esc are reported as keys, and the model's keyboard focus is drawn as a ring.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/ui_images_win32.h"
#include "platform/window.h"
#include "platform/window_hit_test.h"

namespace jev::platform::win32 {

inline constexpr wchar_t k_skinned_window_class[] = L"JevSkinnedWindow";

// How a control is drawn at the moment.
enum class DrawState { normal = 0, hot = 1, pressed = 2 };

struct DrawnControl {
  ControlProps props;
  HWND edit = nullptr;  // edit boxes only
  bool edit_multiline = false;
  bool edit_tracking = false;
};

class Win32Window : public Window {
 public:
  Win32Window(const WindowSpec& spec, WindowEvents& events, PictureCache& pictures);
  ~Win32Window() override;
  bool valid() const { return hwnd_ != nullptr; }

  void add_control(const ControlProps& props) override;
  void update_control(const ControlProps& props) override;
  void remove_control(const std::string& name) override;
  void set_title(const std::string& title) override;
  void set_icon(const Bytes& icon_file) override;
  void set_visible(bool visible) override;
  void set_place(const Rect& place) override;
  void minimise() override;
  bool is_minimised() override;
  void activate() override;
  void redraw() override;
  void set_pointer(Pointer pointer) override;
  void set_focus(const std::string& name) override;
  void begin_drag() override;
  void add_message_window(const std::string& caption) override;
  std::uintptr_t handle() override { return reinterpret_cast<std::uintptr_t>(hwnd_); }

  // Called once while the system creates the window.
  void attach_handle(HWND hwnd) { hwnd_ = hwnd; }
  // Window procedure bodies.
  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT on_edit_message(DrawnControl& control, HWND edit, UINT message, WPARAM wparam,
                          LPARAM lparam);

 private:
  DrawnControl* find(const std::string& name);
  DrawnControl* find_edit(HWND edit);
  const DrawnControl* hit(POINT point) const;
  void paint();
  void on_mouse_move(POINT point);
  void on_button_down(POINT point);
  void on_button_up(POINT point);
  void on_mouse_leave();
  void sync_edit(DrawnControl& control);
  void fire(const std::string& name, ControlEvent event);
  void placement_changed();
  // A key of the window or of an edit box: true when it was one of ours and is reported.
  bool on_key_down(WPARAM key, LPARAM flags);
  // Gives the system's keyboard focus to the focused edit box, else to the window itself.
  void take_system_focus();

  HWND hwnd_ = nullptr;
  WindowSpec spec_;
  std::string title_;
  WindowEvents& events_;
  PictureCache& pictures_;
  std::vector<std::unique_ptr<DrawnControl>> controls_;  // in the order they were added
  std::string hot_;
  std::string pressed_;
  std::string focus_;
  // The focus ring shows once the keyboard was used, as the system's own dialogs do: a mouse
  // user never sees it.
  bool keyboard_cues_ = false;
  bool created_ = false;
  bool tracking_ = false;
  bool setting_text_ = false;
  HCURSOR cursor_ = nullptr;
  const wchar_t* face_ = nullptr;
  HFONT edit_font_ = nullptr;
  HICON icons_[2] = {nullptr, nullptr};
};

// Registers the window class of skinned windows (once per process; later calls do nothing).
bool register_skinned_window_class();

// What every drawing call needs besides the control.
struct PaintContext {
  PictureCache& pictures;
  const wchar_t* face;  // font face of all texts
  int header_bottom;    // labels above this line stand on the dark default header (0: none)
};

// The font face for texts: "微软雅黑" when the system has it, else a Chinese face it has.
const wchar_t* choose_font_face();

// Draws one control (not edit boxes, containers or timers) into `g`.
void paint_control(Gdiplus::Graphics& g, const ControlProps& props, DrawState state,
                   const PaintContext& context);
// Draws the keyboard focus ring of one control: round the caption of a check box or link,
// round the whole of any other control, outside the control's own pixels, so that no skin
// image is painted over.
void paint_focus_ring(Gdiplus::Graphics& g, const ControlProps& props, const PaintContext& context);
// Draws the window's background: the skin surface's picture, or the default look.
// `width` x `height` is the client area; `dialog` selects the plain dialog face.
void paint_background(Gdiplus::Graphics& g, int width, int height, bool dialog,
                      const ControlProps* frame, const std::string& title,
                      const PaintContext& context);

}  // namespace jev::platform::win32
