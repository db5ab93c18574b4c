// The skinned window: creation, control records, edit children, mouse input and the window
// messages that the model hears about (close, move, size).
#include "platform/win32/window_win32.h"

#include <commctrl.h>
#include <windowsx.h>

#include "platform/win32/callback_window_win32.h"
#include "platform/win32/wide_text.h"

namespace jev::platform::win32 {
namespace {

// Binds one system window to one Win32Window object and translates between window messages and the
// named control events of WindowEvents. The object's address travels through the last
// CreateWindowExW argument into the window's user data, from which both window procedures fetch
// it. Mouse messages go through hit() and are compared with hot_ and pressed_ before fire()
// reports them by control name. Edit boxes take the other path: sync_edit() pushes the model's
// text into the child, WM_COMMAND brings typed text back, and setting_text_ keeps the first from
// triggering the second. The window class must be registered before a window is constructed.
constexpr DWORD k_borderless_style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
// Popup, clip siblings, centred modal dialog frame, set-font, 3-D look (without WS_VISIBLE).
constexpr DWORD k_dialog_style = 0x940008C4 & ~WS_VISIBLE;
// Control parent, window edge, dialog modal frame.
constexpr DWORD k_dialog_ex_style = 0x00010101;
constexpr UINT_PTR k_edit_subclass_id = 1;

// `data` is the address of the DrawnControl given to SetWindowSubclass. It stays good while other
// controls come and go because controls_ holds pointers, so a growing vector moves no record. The
// parent's user data is zero while the destructor runs; messages then get default handling only.
LRESULT CALLBACK edit_proc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                           DWORD_PTR data) {
  auto* control = reinterpret_cast<DrawnControl*>(data);
  auto* window =
      reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(::GetParent(edit), GWLP_USERDATA));
  if (window == nullptr) return ::DefSubclassProc(edit, message, wparam, lparam);
  return window->on_edit_message(*control, edit, message, wparam, lparam);
}

// Edit boxes need CR LF line breaks.
std::wstring edit_text(const ControlProps& props) {
  std::wstring text = wide(props.caption);
  if (!props.multiline) return text;
  std::wstring out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Looks back at the input, not at the output, so an existing CR LF is left alone: "a\nb"
    // becomes "a\r\nb", "a\r\nb" stays as it is, and "\n\n" becomes "\r\n\r\n".
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
    out += text[i];
  }
  return out;
}

LRESULT CALLBACK skinned_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Stores the pointer and hwnd_ while CreateWindowExW is still running, since on_message()
  // already needs hwnd_ for the messages that follow during creation. A message that comes before
  // this one finds no pointer and gets default handling.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* window = static_cast<Win32Window*>(create->lpCreateParams);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    window->attach_handle(hwnd);
  }
  auto* window = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (window == nullptr) return ::DefWindowProcW(hwnd, message, wparam, lparam);
  return window->on_message(message, wparam, lparam);
}

}  // namespace

bool register_skinned_window_class() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = skinned_window_proc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  wc.lpszClassName = k_skinned_window_class;
  // A class that is already registered counts as success, so repeated calls also return true.
  return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

Win32Window::Win32Window(const WindowSpec& spec, WindowEvents& events, PictureCache& pictures)
    : spec_(spec), title_(spec.title), events_(events), pictures_(pictures) {
  cursor_ = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  const DWORD style = spec.dialog_frame ? k_dialog_style : k_borderless_style;
  const DWORD ex_style = spec.dialog_frame ? k_dialog_ex_style : WS_EX_APPWINDOW;
  hwnd_ = ::CreateWindowExW(ex_style, k_skinned_window_class, wide(spec.title).c_str(), style,
                            spec.place.x, spec.place.y, spec.place.width, spec.place.height,
                            nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
  // Set only after CreateWindowExW returns, so the size and move messages sent during creation are
  // not reported by placement_changed() to a model that does not have its window yet.
  created_ = hwnd_ != nullptr;
  face_ = choose_font_face();
  // A negative height asks for the height of the characters themselves, 14 units, without the
  // internal leading of the cell.
  edit_font_ = ::CreateFontW(-14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                             DEFAULT_PITCH, face_);
}

// Clearing the user data first cuts both window procedures off from this object, so the messages
// sent by DestroyWindow raise no events. The edit children go down with the window, which is why
// their shared font is deleted afterwards.
Win32Window::~Win32Window() {
  if (hwnd_ != nullptr) {
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd_);
  }
  if (edit_font_ != nullptr) ::DeleteObject(edit_font_);
  for (HICON icon : icons_) {
    if (icon != nullptr) ::DestroyIcon(icon);
  }
}

DrawnControl* Win32Window::find(const std::string& name) {
  for (auto& c : controls_) {
    if (c->props.name == name) return c.get();
  }
  return nullptr;
}

DrawnControl* Win32Window::find_edit(HWND edit) {
  for (auto& c : controls_) {
    if (c->edit == edit) return c.get();
  }
  return nullptr;
}

// Adding a known name updates it and updating an unknown name adds it. The two calls cannot bounce
// back and forth, because each hands over only when find() gives the opposite answer. Names
// therefore stay unique, and a control added again keeps its place in the drawing order.
void Win32Window::add_control(const ControlProps& props) {
  if (find(props.name) != nullptr) return update_control(props);
  controls_.push_back(std::make_unique<DrawnControl>());
  controls_.back()->props = props;
  if (props.kind == ControlKind::edit) sync_edit(*controls_.back());
  ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void Win32Window::update_control(const ControlProps& props) {
  DrawnControl* c = find(props.name);
  if (c == nullptr) return add_control(props);
  c->props = props;
  if (props.kind == ControlKind::edit) sync_edit(*c);
  ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void Win32Window::remove_control(const std::string& name) {
  for (auto it = controls_.begin(); it != controls_.end(); ++it) {
    if ((*it)->props.name != name) continue;
    if ((*it)->edit != nullptr) ::DestroyWindow((*it)->edit);
    controls_.erase(it);
    break;
  }
  if (hot_ == name) hot_.clear();
  if (pressed_ == name) pressed_.clear();
  if (focus_ == name) focus_.clear();
  ::InvalidateRect(hwnd_, nullptr, FALSE);
}

// Creates the EDIT child on first use (again when the multi-line setting changes) and brings
// its place, visibility and text in line with the model.
void Win32Window::sync_edit(DrawnControl& c) {
  const ControlProps& p = c.props;
  // An EDIT control cannot switch between single-line and multi-line once it exists, so the child
  // is replaced.
  if (c.edit != nullptr && c.edit_multiline != p.multiline) {
    ::DestroyWindow(c.edit);
    c.edit = nullptr;
  }
  if (c.edit == nullptr) {
    DWORD style = WS_CHILD | WS_BORDER | ES_AUTOHSCROLL;
    // Without ES_AUTOHSCROLL a multi-line box wraps long lines at its width.
    if (p.multiline) style = WS_CHILD | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY;
    c.edit = ::CreateWindowExW(0, L"EDIT", L"", style, 0, 0, 0, 0, hwnd_, nullptr,
                               ::GetModuleHandleW(nullptr), nullptr);
    c.edit_multiline = p.multiline;
    // The record stays with a null handle, and the next update tries to create the child again.
    if (c.edit == nullptr) return;
    ::SendMessageW(c.edit, WM_SETFONT, reinterpret_cast<WPARAM>(edit_font_), TRUE);
    ::SetWindowSubclass(c.edit, edit_proc, k_edit_subclass_id, reinterpret_cast<DWORD_PTR>(&c));
  }
  ::SetWindowPos(c.edit, nullptr, p.screen.x, p.screen.y, p.screen.width, p.screen.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  const std::wstring text = edit_text(p);
  const int length = ::GetWindowTextLengthW(c.edit);
  // The extra element takes the terminating null that GetWindowTextW writes: "abc" needs a buffer
  // of 4 and is cut back to 3 below.
  std::wstring current(static_cast<std::size_t>(length) + 1, L'\0');
  ::GetWindowTextW(c.edit, current.data(), length + 1);
  current.resize(static_cast<std::size_t>(length));
  // Rewriting the same text would reset the caret and selection, which would disturb the user
  // whenever the model sends back what was just typed.
  if (current != text) {
    // The EN_CHANGE that SetWindowTextW can cause arrives before the call returns, so the flag
    // covers exactly the changes made by the program.
    setting_text_ = true;
    ::SetWindowTextW(c.edit, text.c_str());
    setting_text_ = false;
  }
  ::EnableWindow(c.edit, p.enabled ? TRUE : FALSE);
  ::ShowWindow(c.edit, p.visible ? SW_SHOWNA : SW_HIDE);
}

void Win32Window::set_title(const std::string& title) {
  title_ = title;
  ::SetWindowTextW(hwnd_, wide(title).c_str());
  ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void Win32Window::set_icon(const Bytes& icon_file) {
  const int sizes[2] = {::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CXSMICON)};
  for (int i = 0; i < 2; ++i) {
    HICON icon = icon_from_ico_file(icon_file, sizes[i]);
    if (icon == nullptr) continue;
    ::SendMessageW(hwnd_, WM_SETICON, i == 0 ? ICON_BIG : ICON_SMALL,
                   reinterpret_cast<LPARAM>(icon));
    // The window does not own icons set by message. The old one is destroyed only after the window
    // has switched to the new one, and a size that fails to load keeps its current icon.
    if (icons_[i] != nullptr) ::DestroyIcon(icons_[i]);
    icons_[i] = icon;
  }
}

void Win32Window::set_visible(bool visible) {
  ::ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE);
}

void Win32Window::set_place(const Rect& place) {
  ::SetWindowPos(hwnd_, nullptr, place.x, place.y, place.width, place.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::minimise() {
  ::ShowWindow(hwnd_, SW_MINIMIZE);
}
bool Win32Window::is_minimised() {
  return ::IsIconic(hwnd_) != FALSE;
}
void Win32Window::activate() {
  ::SetForegroundWindow(hwnd_);
}

void Win32Window::redraw() {
  ::InvalidateRect(hwnd_, nullptr, FALSE);
  ::UpdateWindow(hwnd_);
}

void Win32Window::set_pointer(Pointer pointer) {
  // The cursor is kept for later WM_SETCURSOR messages; setting it here as well shows it without
  // waiting for the mouse to move. System cursors are shared and need no cleanup.
  cursor_ = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(pointer == Pointer::ibeam ? 32513 : 32512));
  ::SetCursor(cursor_);
}

// The system moves the window as if its caption bar had been pressed.
void Win32Window::begin_drag() {
  // The system's move loop takes over the mouse, including the release of the button. Forgetting
  // the pressed control first means the drag cannot end as a click, and capture is given up so
  // that the loop can take it.
  pressed_.clear();
  ::ReleaseCapture();
  ::SendMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void Win32Window::add_message_window(const std::string& caption) {
  create_callback_windows(hwnd_, caption);
}

const DrawnControl* Win32Window::hit(POINT point) const {
  std::vector<const ControlProps*> in_order;
  in_order.reserve(controls_.size());
  for (const auto& c : controls_) in_order.push_back(&c->props);
  const ControlProps* found = control_at(in_order, point.x, point.y);
  for (const auto& c : controls_) {
    if (&c->props == found) return c.get();
  }
  return nullptr;
}

void Win32Window::fire(const std::string& name, ControlEvent event) {
  // An empty name stands for no control, which lets callers pass an old or new hot name unchecked.
  if (!name.empty()) events_.on_control_event(name, event);
}

void Win32Window::on_mouse_move(POINT point) {
  // A tracking request ends with the one WM_MOUSELEAVE it delivers, so it is made again on the
  // first move after each leave.
  if (!tracking_) {
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd_, 0};
    tracking_ = ::TrackMouseEvent(&track) != FALSE;
  }
  const DrawnControl* over = hit(point);
  const std::string name = over != nullptr ? over->props.name : std::string();
  if (name == hot_) return;
  // hot_ is switched before any event fires and the events use local copies, so a handler that
  // changes controls or hot_ does not affect the pair. Going from "a" to "b" fires leave for "a",
  // then enter for "b"; coming from empty space fires only the enter.
  const std::string old = hot_;
  hot_ = name;
  ::InvalidateRect(hwnd_, nullptr, FALSE);
  fire(old, ControlEvent::leave);
  fire(name, ControlEvent::enter);
}

void Win32Window::on_mouse_leave() {
  tracking_ = false;
  const std::string old = hot_;
  hot_.clear();
  ::InvalidateRect(hwnd_, nullptr, FALSE);
  fire(old, ControlEvent::leave);
}

void Win32Window::on_button_down(POINT point) {
  const DrawnControl* over = hit(point);
  if (over == nullptr || !over->props.enabled) return;
  pressed_ = over->props.name;
  ::SetCapture(hwnd_);
  ::InvalidateRect(hwnd_, nullptr, FALSE);
  // Passes a copy because the handler may call begin_drag(), which clears pressed_ while the name
  // is still in use.
  fire(std::string(pressed_), ControlEvent::press);
}

void Win32Window::on_button_up(POINT point) {
  // Empty when the press hit nothing or a disabled control, or when a drag took over.
  if (pressed_.empty()) return;
  const std::string name = pressed_;
  pressed_.clear();
  ::ReleaseCapture();
  ::InvalidateRect(hwnd_, nullptr, FALSE);
  const DrawnControl* over = hit(point);
  // A click needs press and release on the same control; letting go elsewhere cancels it. Capture,
  // taken on the press, is what delivers a release outside the window.
  if (over != nullptr && over->props.name == name) fire(name, ControlEvent::click);
}

void Win32Window::placement_changed() {
  if (!created_) return;
  const int state = ::IsIconic(hwnd_)   ? k_show_minimised
                    : ::IsZoomed(hwnd_) ? k_show_maximised
                                        : k_show_normal;
  events_.on_placement_changed(state);
}

LRESULT Win32Window::on_edit_message(DrawnControl& control, HWND edit, UINT message, WPARAM wparam,
                                     LPARAM lparam) {
  const std::string name = control.props.name;
  if (message == WM_MOUSEMOVE && !control.edit_tracking) {
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, edit, 0};
    control.edit_tracking = ::TrackMouseEvent(&track) != FALSE;
    fire(name, ControlEvent::enter);
  } else if (message == WM_MOUSELEAVE) {
    control.edit_tracking = false;
    fire(name, ControlEvent::leave);
  } else if (message == WM_LBUTTONDOWN) {
    fire(name, ControlEvent::press);
  } else if (message == WM_KEYDOWN && wparam != VK_SPACE && on_key_down(wparam, lparam)) {
    return 0;  // Tab, Enter and Esc move on or press; they type nothing
  } else if (message == WM_CHAR && (wparam == L'\t' || wparam == L'\r' || wparam == 0x1B)) {
    return 0;  // no beep for the keys handled above
  }
  return ::DefSubclassProc(edit, message, wparam, lparam);
}

LRESULT Win32Window::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  const POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  switch (message) {
    case WM_PAINT:
      paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE:
      on_mouse_move(point);
      return 0;
    case WM_MOUSELEAVE:
      on_mouse_leave();
      return 0;
    case WM_LBUTTONDOWN:
      on_button_down(point);
      return 0;
    case WM_LBUTTONUP:
      on_button_up(point);
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lparam) != HTCLIENT) break;
      ::SetCursor(cursor_);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wparam) == EN_CHANGE && !setting_text_) {
        if (DrawnControl* c = find_edit(reinterpret_cast<HWND>(lparam))) {
          const int length = ::GetWindowTextLengthW(c->edit);
          std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
          ::GetWindowTextW(c->edit, text.data(), length + 1);
          text.resize(static_cast<std::size_t>(length));
          c->props.caption = narrow(text);
          events_.on_text_changed(c->props.name, c->props.caption);
        }
      }
      return 0;
    case WM_KEYDOWN:
      if (on_key_down(wparam, lparam)) return 0;
      break;
    case WM_SETFOCUS:
      take_system_focus();
      return 0;
    case WM_CLOSE:
      events_.on_close_request();
      return 0;
    case WM_SIZE:
      placement_changed();
      return 0;
    case WM_MOVE:
      if (!::IsIconic(hwnd_)) placement_changed();
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd_, message, wparam, lparam);
}

}  // namespace jev::platform::win32
