// A form: named controls in form order, their properties, timers and event handlers. The
// program changes only this model; when a window system is attached, every change is passed on
// to the window that renders it, and user input comes back as events on the named controls.
// The form also keeps the keyboard focus and answers Tab, Enter, Space and Esc.
// Unknown control names are ignored by every setter and read as empty/false/0 by every getter.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/window.h"

namespace jev::ui {

using Bytes = platform::Bytes;
using Control = platform::ControlProps;
using ControlKind = platform::ControlKind;
using ControlEvent = platform::ControlEvent;
using Rect = platform::Rect;
using SkinImages = std::array<Bytes, 3>;
using Handler = std::function<void()>;

// The skinned kinds that take part in page groups, in the order groups are switched.
inline constexpr std::array<ControlKind, 8> k_group_kinds = {
    ControlKind::button,       ControlKind::edit,   ControlKind::label,
    ControlKind::check_box,    ControlKind::group,  ControlKind::super_button,
    ControlKind::progress_bar, ControlKind::picture};

class Form : public platform::WindowEvents {
 public:
  explicit Form(std::string name, Rect place);
  ~Form() override;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& name() const { return name_; }
  // The window's caption (title) and icon (.ico file bytes).
  const std::string& title() const { return title_; }
  void set_title(const std::string& title);
  void set_icon(Bytes icon_file);

  // ---- building (before or after attach)
  // Appends a control at the end of the form order; a control of the same name is replaced.
  Control& add(Control control);
  // A copy of `template_name` named `new_name` under `parent`; nullptr when the template is
  // missing.
  Control* clone(const std::string& template_name, const std::string& new_name,
                 const std::string& parent);
  // Destroys a control (it is gone from lookups, events and the window).
  void remove(const std::string& name);

  // ---- rendering
  // Creates the (hidden) window and every control in it; timers with a period start.
  // The window system must outlive the form.
  bool attach(platform::WindowSystem& windows, const platform::WindowSpec& spec);
  platform::Window* window() { return window_.get(); }
  platform::WindowSystem* window_system() { return windows_; }

  // ---- lookup
  const Control* find(const std::string& name) const;
  bool has(const std::string& name) const { return find(name) != nullptr; }
  const std::vector<Control>& controls() const { return controls_; }
  // Names of the controls of `kind` whose names begin with the bytes of `prefix`.
  std::vector<std::string> names_with_prefix(const std::string& prefix, ControlKind kind) const;
  bool visible(const std::string& name) const;
  bool enabled(const std::string& name) const;
  std::string caption(const std::string& name) const;
  int value(const std::string& name) const;
  bool checked(const std::string& name) const { return value(name) == 1; }
  Rect place(const std::string& name) const;
  std::string tag(const std::string& name) const;

  // ---- properties
  void set_visible(const std::string& name, bool visible);
  void set_enabled(const std::string& name, bool enabled);
  void set_caption(const std::string& name, const std::string& caption);
  void set_value(const std::string& name, int value);
  void set_checked(const std::string& name, bool checked) { set_value(name, checked ? 1 : 0); }
  void set_picture(const std::string& name, Bytes picture);
  void set_skin(const std::string& name, SkinImages skin);
  void set_place(const std::string& name, const Rect& place);
  void set_left(const std::string& name, int left);
  void set_colour(const std::string& name, std::uint32_t argb);
  void set_text_look(const std::string& name, const platform::TextLook& look);
  void set_multiline(const std::string& name, bool multiline);
  void set_tag(const std::string& name, const std::string& tag);
  // Makes a label a link: it takes the pointer over the controls it overlaps and the keyboard
  // reaches it like a button.
  void set_link(const std::string& name, bool link);
  void set_text_bottom(const std::string& name, bool bottom);
  // Asks the window to draw the control again (no property change).
  void redraw_control(const std::string& name);

  // ---- timers (controls of kind timer); period 0 stops the timer
  void set_timer_period(const std::string& name, std::uint32_t period_ms);
  std::uint32_t timer_period(const std::string& name) const;
  void on_timer(const std::string& name, Handler handler);
  // Runs the timer's handler once, as a tick would.
  void run_timer(const std::string& name);

  // ---- events
  // Sets (replaces) the handler of one event of one control.
  void on(const std::string& name, ControlEvent event, Handler handler);
  // Runs an event as if the user had caused it: a click on a check box toggles it first.
  void fire(const std::string& name, ControlEvent event);
  void on_close(Handler handler) { close_handler_ = std::move(handler); }

  // ---- keyboard
  // The controls Tab visits, in order: the visible, enabled buttons, check boxes, edit boxes
  // and links that lie in the window, row by row from the top, each row from the left.
  std::vector<std::string> focus_order() const;
  // The focused control; empty when none is. The focus leaves a control that is hidden,
  // disabled, moved out of the window or removed.
  const std::string& focused() const { return focused_; }
  // Focuses `name` when Tab could reach it (else nothing changes); empty clears the focus.
  void set_focus(const std::string& name);
  // The buttons Enter presses when no button or link has the focus: the first of them that
  // Tab could reach.
  void set_default_buttons(std::vector<std::string> names) { default_buttons_ = std::move(names); }
  // What Esc does; without a handler Esc is a close request.
  void on_escape(Handler handler) { escape_handler_ = std::move(handler); }
  void on_placement(std::function<void(int)> handler) { placement_handler_ = std::move(handler); }

  // platform::WindowEvents
  void on_control_event(const std::string& name, ControlEvent event) override;
  void on_text_changed(const std::string& name, const std::string& text) override;
  void on_close_request() override;
  void on_placement_changed(int show_state) override;
  // Tab and Shift+Tab move the focus round the focus order; Enter presses the focused button
  // or link, otherwise the default button; Space presses the focused button or link or
  // toggles the focused check box; Esc runs the escape handler.
  void on_key(platform::Key key) override;

 private:
  Control* find_mutable(const std::string& name);
  Rect resolve_screen(const Control& control) const;
  void changed(Control& control);
  void restart_timer(const std::string& name);
  bool can_focus(const Control& control) const;
  void move_focus(bool forward);
  // Press and click, as a mouse click on the control gives them.
  void activate(std::string name);
  std::string default_button() const;

  std::string name_;
  std::string title_;
  Rect place_;
  std::vector<Control> controls_;
  std::map<std::string, Rect> design_places_;
  std::map<std::pair<std::string, ControlEvent>, Handler> handlers_;
  std::map<std::string, std::uint32_t> timer_periods_;
  std::map<std::string, int> timer_ids_;
  std::map<std::string, Handler> timer_handlers_;
  Handler close_handler_;
  std::function<void(int)> placement_handler_;
  std::string focused_;
  std::vector<std::string> default_buttons_;
  Handler escape_handler_;
  platform::WindowSystem* windows_ = nullptr;
  std::unique_ptr<platform::Window> window_;
};

}  // namespace jev::ui
