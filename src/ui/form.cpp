// The form model: control storage, property changes passed on to the attached window, timers
// driven by the window system, and event dispatch by control name.
#include "ui/form.h"

#include <algorithm>

namespace jev::ui {

// Keeps a window's controls as records looked up by name, usable with or without a real window. A
// typical setter finds the record, changes it and hands it to changed(), which recomputes its
// window coordinates and updates the window if there is one. attach() creates the window from what
// the model holds by then and starts the timers that have a period. User input comes back through
// the WindowEvents overrides, where fire() looks up the handler stored under control name and
// event. Handlers are stored apart from the controls, so they can be registered before the control
// exists.
Form::Form(std::string name, Rect place) : name_(std::move(name)), place_(place) {}

// The timer callbacks capture this, so they are stopped before the members they use are destroyed.
Form::~Form() {
  if (windows_ != nullptr) {
    for (const auto& [name, id] : timer_ids_) windows_->stop_timer(id);
  }
}

// The title is kept even without a window; attach() prefers it to the one in the spec unless it is
// empty.
void Form::set_title(const std::string& title) {
  title_ = title;
  if (window_) window_->set_title(title);
}

// The icon is not stored in the model, so it has to be set after attach() to reach the window.
void Form::set_icon(Bytes icon_file) {
  if (window_) window_->set_icon(icon_file);
}

// The returned reference points into controls_, so a later add() or remove() can invalidate it.
// Replacing a control keeps its position in the form order and the handlers registered under its
// name.
Control& Form::add(Control control) {
  design_places_[control.name] = control.place;
  // emplace leaves an existing entry alone, so re-adding a timer keeps its period; a new one
  // starts at 0, which means stopped.
  if (control.kind == ControlKind::timer) timer_periods_.emplace(control.name, 0);
  if (Control* existing = find_mutable(control.name)) {
    *existing = std::move(control);
    changed(*existing);
    return *existing;
  }
  controls_.push_back(std::move(control));
  Control& added = controls_.back();
  added.screen = resolve_screen(added);
  if (window_ && added.kind != ControlKind::timer) window_->add_control(added);
  return added;
}

Control* Form::clone(const std::string& template_name, const std::string& new_name,
                     const std::string& parent) {
  const Control* source = find(template_name);
  if (source == nullptr) return nullptr;
  // The copy is made before add(), whose push_back may reallocate controls_ and leave source
  // dangling. Event handlers are stored by name and do not follow the copy.
  Control copy = *source;
  copy.name = new_name;
  copy.parent = parent;
  add(std::move(copy));
  return find_mutable(new_name);
}

void Form::remove(const std::string& name) {
  auto it = std::find_if(controls_.begin(), controls_.end(),
                         [&](const Control& c) { return c.name == name; });
  if (it == controls_.end()) return;
  set_timer_period(name, 0);
  controls_.erase(it);
  if (focused_ == name) set_focus(std::string());
  std::erase_if(handlers_, [&](const auto& entry) { return entry.first.first == name; });
  if (window_) window_->remove_control(name);
}

// If the window is refused, the setters go on working on the model alone. windows_ stays set in
// that case, so a later set_timer_period() can still start a timer.
bool Form::attach(platform::WindowSystem& windows, const platform::WindowSpec& spec) {
  windows_ = &windows;
  window_ = windows.create_window(spec, *this);
  if (!window_) return false;
  if (title_.empty()) title_ = spec.title;
  window_->set_title(title_);
  for (auto& control : controls_) {
    // Coordinates are worked out again here because a child added before its parent was resolved
    // as if it had none.
    control.screen = resolve_screen(control);
    if (control.kind != ControlKind::timer) window_->add_control(control);
  }
  for (const auto& [name, period] : timer_periods_) restart_timer(name);
  return true;
}

// The pointer is valid until controls_ next grows or loses an element. add() replaces equal names,
// so there is at most one match.
const Control* Form::find(const std::string& name) const {
  for (const auto& control : controls_) {
    if (control.name == name) return &control;
  }
  return nullptr;
}

Control* Form::find_mutable(const std::string& name) {
  return const_cast<Control*>(static_cast<const Form*>(this)->find(name));
}

std::vector<std::string> Form::names_with_prefix(const std::string& prefix,
                                                 ControlKind kind) const {
  std::vector<std::string> names;
  for (const auto& control : controls_) {
    // A name shorter than the prefix does not match, and an empty prefix matches every control of
    // the kind. The result holds copies, so callers may change controls while walking it.
    if (control.kind == kind && control.name.compare(0, prefix.size(), prefix) == 0) {
      names.push_back(control.name);
    }
  }
  return names;
}

bool Form::visible(const std::string& name) const {
  const Control* c = find(name);
  return c != nullptr && c->visible;
}

bool Form::enabled(const std::string& name) const {
  const Control* c = find(name);
  return c != nullptr && c->enabled;
}

std::string Form::caption(const std::string& name) const {
  const Control* c = find(name);
  return c != nullptr ? c->caption : std::string();
}

int Form::value(const std::string& name) const {
  const Control* c = find(name);
  return c != nullptr ? c->value : 0;
}

Rect Form::place(const std::string& name) const {
  const Control* c = find(name);
  return c != nullptr ? c->place : Rect{};
}

std::string Form::tag(const std::string& name) const {
  const Control* c = find(name);
  return c != nullptr ? c->tag : std::string();
}

// Children of the page container keep the container's design origin: the container itself is
// moved out of sight at run time, its controls are not. The skin surface covers the whole
// window, so its children use window coordinates; other containers carry their children along.
Rect Form::resolve_screen(const Control& control) const {
  if (control.kind == ControlKind::frame) return Rect{0, 0, place_.width, place_.height};
  Rect screen = control.place;
  const Control* parent = control.parent.empty() ? nullptr : find(control.parent);
  // An unknown parent counts as none. The recursion below ends at a control without a parent or
  // one whose parent is a frame or tab, so parent links must not form a cycle.
  if (parent == nullptr || parent->kind == ControlKind::frame) return screen;
  Rect origin =
      parent->kind == ControlKind::tab ? design_places_.at(parent->name) : resolve_screen(*parent);
  screen.x += origin.x;
  screen.y += origin.y;
  return screen;
}

void Form::changed(Control& control) {
  control.screen = resolve_screen(control);
  if (window_ && control.kind != ControlKind::timer) window_->update_control(control);
  if (control.name == focused_ && !can_focus(control)) set_focus(std::string());
}

void Form::set_visible(const std::string& name, bool visible) {
  if (Control* c = find_mutable(name); c != nullptr && c->visible != visible) {
    c->visible = visible;
    changed(*c);
  }
}

void Form::set_enabled(const std::string& name, bool enabled) {
  if (Control* c = find_mutable(name); c != nullptr && c->enabled != enabled) {
    c->enabled = enabled;
    changed(*c);
  }
}

void Form::set_caption(const std::string& name, const std::string& caption) {
  // Equal text is not sent again. As on_text_changed() stores what the user types, setting that
  // same text back does not disturb the edit control.
  if (Control* c = find_mutable(name); c != nullptr && c->caption != caption) {
    c->caption = caption;
    changed(*c);
  }
}

void Form::set_value(const std::string& name, int value) {
  if (Control* c = find_mutable(name); c != nullptr && c->value != value) {
    c->value = value;
    changed(*c);
  }
}

void Form::set_picture(const std::string& name, Bytes picture) {
  if (Control* c = find_mutable(name)) {
    c->picture = std::move(picture);
    changed(*c);
  }
}

void Form::set_skin(const std::string& name, SkinImages skin) {
  if (Control* c = find_mutable(name)) {
    c->skin = std::move(skin);
    changed(*c);
  }
}

void Form::set_place(const std::string& name, const Rect& place) {
  Control* c = find_mutable(name);
  if (c == nullptr) return;
  // Only the current place changes, not the entry in design_places_; this is what keeps the
  // children of a tab where they were designed.
  c->place = place;
  changed(*c);
  // Children drawn relative to this control move with it.
  for (auto& child : controls_) {
    if (child.parent == name) changed(child);
  }
}

// For an unknown name place() gives an empty rectangle, which set_place() then ignores.
void Form::set_left(const std::string& name, int left) {
  Rect r = place(name);
  r.x = left;
  set_place(name, r);
}

void Form::set_colour(const std::string& name, std::uint32_t argb) {
  if (Control* c = find_mutable(name)) {
    c->colour = argb;
    changed(*c);
  }
}

void Form::set_text_look(const std::string& name, const platform::TextLook& look) {
  if (Control* c = find_mutable(name)) {
    c->text = look;
    changed(*c);
  }
}

void Form::set_multiline(const std::string& name, bool multiline) {
  if (Control* c = find_mutable(name)) {
    c->multiline = multiline;
    changed(*c);
  }
}

void Form::set_tag(const std::string& name, const std::string& tag) {
  // The tag is data for the program only, so the window is not told.
  if (Control* c = find_mutable(name)) c->tag = tag;
}

void Form::set_link(const std::string& name, bool link) {
  if (Control* c = find_mutable(name); c != nullptr && c->link != link) {
    c->link = link;
    changed(*c);
  }
}

void Form::set_text_bottom(const std::string& name, bool bottom) {
  if (Control* c = find_mutable(name); c != nullptr && c->text_bottom != bottom) {
    c->text_bottom = bottom;
    changed(*c);
  }
}

void Form::redraw_control(const std::string& name) {
  if (Control* c = find_mutable(name)) changed(*c);
}

void Form::set_timer_period(const std::string& name, std::uint32_t period_ms) {
  auto it = timer_periods_.find(name);
  // Setting the period a timer already has does not restart it, so the current interval runs on
  // undisturbed.
  if (it == timer_periods_.end() || it->second == period_ms) return;
  it->second = period_ms;
  restart_timer(name);
}

std::uint32_t Form::timer_period(const std::string& name) const {
  auto it = timer_periods_.find(name);
  return it == timer_periods_.end() ? 0 : it->second;
}

// Before attach() the period is only remembered. Afterwards the old timer is stopped before a new
// one starts, so a name has at most one running timer.
void Form::restart_timer(const std::string& name) {
  if (windows_ == nullptr) return;
  if (auto id = timer_ids_.find(name); id != timer_ids_.end()) {
    windows_->stop_timer(id->second);
    timer_ids_.erase(id);
  }
  const std::uint32_t period = timer_period(name);
  if (period == 0) return;
  const int id = windows_->start_timer(period, [this, name] { run_timer(name); });
  // An id of 0 means no timer was started; it is not stored, so nothing tries to stop it later.
  if (id != 0) timer_ids_[name] = id;
}

void Form::on_timer(const std::string& name, Handler handler) {
  timer_handlers_[name] = std::move(handler);
}

void Form::run_timer(const std::string& name) {
  auto it = timer_handlers_.find(name);
  if (it == timer_handlers_.end() || !it->second) return;
  Handler handler = it->second;  // the handler may replace itself
  handler();
}

void Form::on(const std::string& name, ControlEvent event, Handler handler) {
  handlers_[{name, event}] = std::move(handler);
}

// The enabled and visible flags are not checked, so the program can fire events on a hidden or
// disabled control.
void Form::fire(const std::string& name, ControlEvent event) {
  const Control* c = find(name);
  if (c == nullptr) return;
  if (event == ControlEvent::click && c->kind == ControlKind::check_box) {
    // The toggle comes before the handler, which therefore sees the new state in checked(). A
    // value of 1 becomes 0, and any other value becomes 1.
    set_value(name, c->value == 1 ? 0 : 1);
  }
  auto it = handlers_.find({name, event});
  if (it == handlers_.end() || !it->second) return;
  // Runs a copy, because the handler may replace itself through on() or remove its own control,
  // which erases the stored one.
  Handler handler = it->second;
  handler();
}

// A press moves the keyboard focus to what Tab could reach, as on every system dialog.
void Form::on_control_event(const std::string& name, ControlEvent event) {
  if (event == ControlEvent::press) {
    const Control* c = find(name);
    if (c != nullptr && can_focus(*c)) set_focus(name);
  }
  fire(name, event);
}

// The window already shows the typed text: only the model follows.
void Form::on_text_changed(const std::string& name, const std::string& text) {
  if (Control* c = find_mutable(name)) c->caption = text;
}

// Without a handler the request is dropped; the form does not close the window by itself.
void Form::on_close_request() {
  if (close_handler_) close_handler_();
}

void Form::on_placement_changed(int show_state) {
  if (placement_handler_) placement_handler_(show_state);
}

}  // namespace jev::ui
