// Which control of a window a pointer position falls on, shared by every window backend: the
// drawn controls in the order they were added, later ones above earlier ones, and links above
// all others (a link laid over part of a check box takes the clicks on its own area).
#pragma once

#include <vector>

#include "platform/window.h"

namespace jev::platform {

// True for the kinds a window draws itself; edit boxes are real child windows of the system,
// containers and timers are not drawn.
inline bool is_drawn_kind(ControlKind kind) {
  switch (kind) {
    case ControlKind::edit:
    case ControlKind::frame:
    case ControlKind::group_box:
    case ControlKind::tab:
    case ControlKind::timer:
      return false;
    default:
      return true;
  }
}

// Decorative frames lie under everything and never take the pointer.
inline bool takes_pointer(const ControlProps& props) {
  return props.visible && is_drawn_kind(props.kind) && props.kind != ControlKind::group;
}

inline bool rect_contains(const Rect& r, int x, int y) {
  return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// The control at (x, y) in window client coordinates, or nullptr. `controls` is in the order
// the controls were added.
inline const ControlProps* control_at(const std::vector<const ControlProps*>& controls, int x,
                                      int y) {
  const ControlProps* found = nullptr;
  for (const ControlProps* props : controls) {
    if (!takes_pointer(*props) || !rect_contains(props->screen, x, y)) continue;
    if (found == nullptr || props->link || !found->link) found = props;
  }
  return found;
}

}  // namespace jev::platform
