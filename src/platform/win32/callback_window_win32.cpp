// The two callback windows. The ANSI one keeps its caption's bytes and answers WM_GETTEXT and
// WM_GETTEXTLENGTH itself: the system's own text would go through the ANSI code page, which
// turns GBK bytes into question marks (or into other bytes) unless that code page is 936.
#include "platform/win32/callback_window_win32.h"

#include <cstring>

#include "platform/win32/wide_text.h"

namespace jev::platform::win32 {
namespace {

constexpr DWORD k_style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
constexpr int k_off_screen = -999;

// What the subclassed ANSI window keeps: the caption's bytes and the class's procedure.
struct AnsiCaption {
  WNDPROC original = nullptr;
  std::string text;
};

LRESULT copy_caption(const std::string& text, WPARAM capacity, LPARAM buffer) {
  if (capacity == 0 || buffer == 0) return 0;
  const std::size_t count = text.size() < capacity - 1 ? text.size() : capacity - 1;
  char* out = reinterpret_cast<char*>(buffer);
  std::memcpy(out, text.data(), count);
  out[count] = '\0';
  return static_cast<LRESULT>(count);
}

LRESULT CALLBACK ansi_caption_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* caption = reinterpret_cast<AnsiCaption*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (caption == nullptr) return ::DefWindowProcA(window, message, wparam, lparam);
  const WNDPROC original = caption->original;
  switch (message) {
    case WM_GETTEXT:
      return copy_caption(caption->text, wparam, lparam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(caption->text.size());
    case WM_SETTEXT:
      caption->text = lparam != 0 ? reinterpret_cast<const char*>(lparam) : "";
      break;
    case WM_NCDESTROY:
      ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
      ::SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      delete caption;
      break;
    default:
      break;
  }
  return ::CallWindowProcA(original, window, message, wparam, lparam);
}

void create_ansi_window(HWND parent, const std::string& gbk) {
  HWND window =
      ::CreateWindowExA(WS_EX_TRANSPARENT, "Static", gbk.c_str(), k_style, k_off_screen,
                        k_off_screen, 0, 0, parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) return;
  auto* caption = new AnsiCaption{nullptr, gbk};
  ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(caption));
  caption->original = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ansi_caption_proc)));
  if (caption->original == nullptr) {
    ::SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    delete caption;
  }
}

}  // namespace

void create_callback_windows(HWND parent, const std::string& gbk) {
  ::CreateWindowExW(WS_EX_TRANSPARENT, L"Static", wide(gbk).c_str(), k_style, k_off_screen,
                    k_off_screen, 0, 0, parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  create_ansi_window(parent, gbk);
}

}  // namespace jev::platform::win32
