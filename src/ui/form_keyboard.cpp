// The form's keyboard operation: which controls Tab visits and in what order, the focus that
// follows them, and what Enter, Space and Esc press.
#include <algorithm>

#include "ui/form.h"

namespace jev::ui {
namespace {

bool is_push_kind(const Control& c) {
  return c.kind == ControlKind::button || c.kind == ControlKind::super_button ||
         (c.kind == ControlKind::label && c.link);
}

bool is_focus_kind(const Control& c) {
  return is_push_kind(c) || c.kind == ControlKind::check_box || c.kind == ControlKind::edit;
}

int middle_y(const Control& c) {
  return c.screen.y + c.screen.height / 2;
}

}  // namespace

// A control moved out of the window (a licence box put at left 999) cannot be seen, so Tab
// skips it.
bool Form::can_focus(const Control& c) const {
  if (!c.visible || !c.enabled || !is_focus_kind(c)) return false;
  const int x = c.screen.x + c.screen.width / 2;
  const int y = middle_y(c);
  return x >= 0 && x < place_.width && y >= 0 && y < place_.height;
}

// Rows: a control whose middle lies within the height of a row's first (topmost) control
// stands in that row; a row reads from the left.
std::vector<std::string> Form::focus_order() const {
  std::vector<const Control*> stops;
  for (const auto& c : controls_) {
    if (can_focus(c)) stops.push_back(&c);
  }
  std::stable_sort(stops.begin(), stops.end(),
                   [](const Control* a, const Control* b) { return a->screen.y < b->screen.y; });
  std::vector<std::string> order;
  for (std::size_t first = 0; first < stops.size();) {
    const Rect& head = stops[first]->screen;
    std::size_t end = first + 1;
    while (end < stops.size() && middle_y(*stops[end]) < head.y + head.height) ++end;
    std::stable_sort(stops.begin() + static_cast<std::ptrdiff_t>(first),
                     stops.begin() + static_cast<std::ptrdiff_t>(end),
                     [](const Control* a, const Control* b) { return a->screen.x < b->screen.x; });
    for (std::size_t i = first; i < end; ++i) order.push_back(stops[i]->name);
    first = end;
  }
  return order;
}

void Form::set_focus(const std::string& name) {
  if (!name.empty()) {
    const Control* c = find(name);
    if (c == nullptr || !can_focus(*c)) return;
  }
  if (name == focused_) return;
  focused_ = name;
  if (window_) window_->set_focus(focused_);
}

void Form::move_focus(bool forward) {
  const std::vector<std::string> order = focus_order();
  if (order.empty()) return set_focus(std::string());
  const auto at = std::find(order.begin(), order.end(), focused_);
  const auto size = static_cast<std::ptrdiff_t>(order.size());
  std::ptrdiff_t next = 0;
  if (at == order.end()) {
    next = forward ? 0 : size - 1;
  } else {
    next = ((at - order.begin()) + (forward ? 1 : size - 1)) % size;
  }
  set_focus(order[static_cast<std::size_t>(next)]);
}

std::string Form::default_button() const {
  for (const auto& name : default_buttons_) {
    const Control* c = find(name);
    if (c != nullptr && can_focus(*c)) return name;
  }
  return std::string();
}

// The press may hide the control (the licence link hides itself); then no click follows, as
// a mouse released over a hidden control gives none.
void Form::activate(std::string name) {
  const Control* c = find(name);
  if (c == nullptr || !can_focus(*c)) return;
  fire(name, ControlEvent::press);
  c = find(name);
  if (c != nullptr && can_focus(*c)) fire(name, ControlEvent::click);
}

void Form::on_key(platform::Key key) {
  using platform::Key;
  const Control* focus = find(focused_);
  switch (key) {
    case Key::tab:
    case Key::back_tab:
      move_focus(key == Key::tab);
      break;
    case Key::enter:
      activate(focus != nullptr && is_push_kind(*focus) ? focused_ : default_button());
      break;
    case Key::space:
      if (focus != nullptr && (is_push_kind(*focus) || focus->kind == ControlKind::check_box)) {
        activate(focused_);
      }
      break;
    case Key::escape:
      if (escape_handler_) {
        Handler handler = escape_handler_;
        handler();
      } else {
        on_close_request();
      }
      break;
  }
}

}  // namespace jev::ui
