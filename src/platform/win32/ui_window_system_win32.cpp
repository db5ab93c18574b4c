// The real window system: GDI+ start-up, skinned windows, timers on a message-only window,
// the message loop, screen facts and the shell's icon of a file drawn into pixel rows.
#include "platform/win32/ui_window_system_win32.h"

#include <windows.h>

#include <shellapi.h>

#include <cstring>

#include "platform/win32/ui_taskbar_win32.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_win32.h"

namespace jev::platform::win32 {
namespace {

constexpr wchar_t k_timer_window_class[] = L"JevTimerWindow";

LRESULT CALLBACK timer_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER) {
    auto* system = reinterpret_cast<Win32WindowSystem*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (system != nullptr) system->run_timer(wparam);
    return 0;
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND make_timer_window(Win32WindowSystem* owner) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = timer_window_proc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = k_timer_window_class;
  ::RegisterClassExW(&wc);
  HWND hwnd = ::CreateWindowExW(0, k_timer_window_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                wc.hInstance, nullptr);
  if (hwnd != nullptr) ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
  return hwnd;
}

// Everything the shell gives for a file: here only its icon.
HICON shell_icon(const std::string& path) {
  SHFILEINFOW info{};
  ::SHGetFileInfoW(wide(path).c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof(info), SHGFI_ICON);
  return info.hIcon;
}

// Copies what is drawn in `dc` (width x height) into 32-bit bottom-up pixel rows.
std::optional<Bytes> capture_32(HDC dc, int width, int height) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = ::CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dib == nullptr) return std::nullopt;
  HDC copy_dc = ::CreateCompatibleDC(dc);
  HGDIOBJ old = ::SelectObject(copy_dc, dib);
  ::BitBlt(copy_dc, 0, 0, width, height, dc, 0, 0, SRCCOPY);
  ::GdiFlush();
  Bytes pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  std::memcpy(pixels.data(), bits, pixels.size());
  ::SelectObject(copy_dc, old);
  ::DeleteDC(copy_dc);
  ::DeleteObject(dib);
  return pixels;
}

}  // namespace

Win32WindowSystem::Win32WindowSystem() {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) gdiplus_token_ = token;
  register_skinned_window_class();
  timer_window_ = make_timer_window(this);
  taskbar_ = std::make_unique<Win32Taskbar>();
  pictures_ = std::make_unique<PictureCache>();
}

Win32WindowSystem::~Win32WindowSystem() {
  taskbar_.reset();
  pictures_.reset();  // bitmaps go before GDI+ shuts down
  if (timer_window_ != nullptr) ::DestroyWindow(static_cast<HWND>(timer_window_));
  if (gdiplus_token_ != 0) Gdiplus::GdiplusShutdown(gdiplus_token_);
}

std::unique_ptr<Window> Win32WindowSystem::create_window(const WindowSpec& spec,
                                                         WindowEvents& events) {
  auto window = std::make_unique<Win32Window>(spec, events, *pictures_);
  if (!window->valid()) return nullptr;
  return window;
}

int Win32WindowSystem::start_timer(std::uint32_t period_ms, std::function<void()> tick) {
  if (timer_window_ == nullptr) return 0;
  const int id = next_timer_++;
  if (::SetTimer(static_cast<HWND>(timer_window_), static_cast<UINT_PTR>(id), period_ms, nullptr) ==
      0) {
    return 0;
  }
  timers_[id] = std::move(tick);
  return id;
}

void Win32WindowSystem::stop_timer(int id) {
  if (timers_.erase(id) == 0) return;
  ::KillTimer(static_cast<HWND>(timer_window_), static_cast<UINT_PTR>(id));
}

void Win32WindowSystem::run_timer(std::uintptr_t id) {
  auto it = timers_.find(static_cast<int>(id));
  if (it == timers_.end()) return;
  auto tick = it->second;  // the tick may stop or replace its own timer
  tick();
}

int Win32WindowSystem::run_message_loop() {
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

void Win32WindowSystem::quit(int code) {
  ::PostQuitMessage(code);
}

ScreenSize Win32WindowSystem::screen_size() {
  return ScreenSize{::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

std::uint32_t Win32WindowSystem::dialog_face_colour() {
  return ::GetSysColor(COLOR_BTNFACE);
}

void Win32WindowSystem::beep() {
  ::MessageBeep(MB_OK);
}

std::optional<Bytes> Win32WindowSystem::draw_file_icon(const std::string& path, int width,
                                                       int height, std::uint32_t back_colour) {
  if (width <= 0 || height <= 0) return std::nullopt;
  HICON icon = shell_icon(path);
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  HBRUSH brush = ::CreateSolidBrush(back_colour);
  RECT r{0, 0, width, height};
  ::FillRect(dc, &r, brush);
  if (icon != nullptr) ::DrawIconEx(dc, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
  auto pixels = capture_32(dc, width, height);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, screen);
  ::DeleteDC(dc);
  ::DeleteObject(bitmap);
  ::DeleteObject(brush);
  if (icon != nullptr) ::DestroyIcon(icon);
  return pixels;
}

Taskbar& Win32WindowSystem::taskbar() {
  return *taskbar_;
}

}  // namespace jev::platform::win32
