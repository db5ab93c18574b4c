// The skinned window's keyboard: the keys the model hears about (Tab, Shift+Tab, Enter, Space,
// Esc) and the system's keyboard focus, kept on the focused edit box or on the window itself.
// Alt+F4 and the other system keys stay with the system (Alt+F4 arrives as WM_CLOSE).
#include <optional>

#include "platform/win32/window_win32.h"

namespace jev::platform::win32 {
namespace {

constexpr LPARAM k_key_was_down = 1 << 30;

// Enter, Space and Esc held down press once; Tab repeats, as in every dialog.
std::optional<Key> key_of(WPARAM key, LPARAM flags) {
  const bool repeat = (flags & k_key_was_down) != 0;
  switch (key) {
    case VK_TAB:
      return ::GetKeyState(VK_SHIFT) < 0 ? Key::back_tab : Key::tab;
    case VK_RETURN:
      if (!repeat) return Key::enter;
      break;
    case VK_SPACE:
      if (!repeat) return Key::space;
      break;
    case VK_ESCAPE:
      if (!repeat) return Key::escape;
      break;
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace

bool Win32Window::on_key_down(WPARAM key, LPARAM flags) {
  const std::optional<Key> ours = key_of(key, flags);
  if (!ours) {
    return key == VK_RETURN || key == VK_SPACE || key == VK_ESCAPE;  // a held key: swallowed
  }
  if (!keyboard_cues_) {
    keyboard_cues_ = true;
    ::InvalidateRect(hwnd_, nullptr, FALSE);
  }
  events_.on_key(*ours);  // may end the process
  return true;
}

void Win32Window::set_focus(const std::string& name) {
  focus_ = name;
  // Only while the window is the active one: taking the focus would otherwise activate it.
  if (::GetActiveWindow() == hwnd_) take_system_focus();
  ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void Win32Window::take_system_focus() {
  HWND target = hwnd_;
  if (DrawnControl* c = find(focus_); c != nullptr && c->edit != nullptr && c->props.visible) {
    target = c->edit;
  }
  if (::GetFocus() != target) ::SetFocus(target);
}

}  // namespace jev::platform::win32
