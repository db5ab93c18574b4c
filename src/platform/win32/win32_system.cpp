// System facts on Windows through the W calls, converted to GBK with code page 936.
#include "platform/win32/win32_system.h"

#include <windows.h>

#include <shlobj.h>

#include "platform/win32/wide_text.h"

namespace jev::platform::win32 {
namespace {

// Processor architectures of GetNativeSystemInfo that make a 64-bit Windows.
constexpr WORD k_arch_amd64 = 9;
constexpr WORD k_arch_ia64 = 6;

std::string without_trailing_backslash(std::wstring path) {
  // The length test keeps the backslash of a drive root: "C:\" has 3 characters and stays, while
  // "C:\Windows\" becomes "C:\Windows".
  if (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return narrow(path);
}

}  // namespace

std::optional<std::string> Win32System::environment(const std::string& name) {
  std::wstring wname = wide(name);
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    DWORD n =
        ::GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
    // 0 means either a failure or an empty value. The error code, cleared before the call, tells
    // them apart: an unset variable gives nullopt, an empty one an empty string.
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    // On success n leaves out the terminator; if the buffer is too small, n is the size needed
    // with it. A value of 300 characters returns 301 first, then 300, which is below 301 and ends
    // the loop. It loops because the variable may grow in between.
    if (n < value.size()) return narrow(std::wstring_view(value.data(), n));
    value.resize(n);
  }
}

std::string Win32System::special_folder(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) return {};
  return without_trailing_backslash(buffer);
}

std::string Win32System::windows_directory() {
  wchar_t buffer[MAX_PATH] = {};
  UINT n = ::GetWindowsDirectoryW(buffer, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return without_trailing_backslash(std::wstring(buffer, n));
}

std::string Win32System::user_name() {
  wchar_t buffer[257] = {};
  // The size counts the terminator, leaving 256 characters for the name.
  DWORD size = 257;
  if (!::GetUserNameW(buffer, &size)) return {};
  return narrow(buffer);
}

WindowsVersion Win32System::version() {
  // Low word of GetVersion: major version in the low byte, minor in the high byte.
  DWORD v = ::GetVersion();
  // A low word of 0x0106 gives major 6 and minor 1.
  return {static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF)};
}

CalendarDate Win32System::local_date() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay};
}

bool Win32System::is_64bit_windows() {
  SYSTEM_INFO info{};
  ::GetNativeSystemInfo(&info);
  return info.wProcessorArchitecture == k_arch_amd64 || info.wProcessorArchitecture == k_arch_ia64;
}

std::uint32_t Win32System::tick_count() {
  // Wraps to 0 after about 49.7 days, so measure spans by unsigned subtraction and don't compare
  // two readings directly.
  return ::GetTickCount();
}

void Win32System::sleep_ms(std::uint32_t ms) {
  ::Sleep(ms);
}

std::string Win32System::module_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // A path that doesn't fit is cut and n equals the buffer size, so only a smaller n proves it
    // complete. Otherwise the buffer doubles, from 260 to 520 and on.
    if (n < buffer.size()) return narrow(std::wstring_view(buffer.data(), n));
    buffer.resize(buffer.size() * 2);
  }
}

std::string Win32System::own_command_line() {
  return narrow(::GetCommandLineW());
}

Bytes Win32System::own_resource(const std::string& type, int id) {
  std::wstring wtype = wide(type);
  // The id goes in as the resource's name, which comes before the type in this call. The null
  // module means the running executable.
  HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(id), wtype.c_str());
  if (found == nullptr) return {};
  HGLOBAL loaded = ::LoadResource(nullptr, found);
  DWORD size = ::SizeofResource(nullptr, found);
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  if (data == nullptr) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // The locked bytes belong to the loaded module and are not freed here; the caller gets a copy.
  return Bytes(bytes, bytes + size);
}

// Ends the process without unwinding the stack, so destructors of the callers' local objects don't
// run.
void Win32System::exit_process(int code) {
  ::ExitProcess(static_cast<UINT>(code));
}

}  // namespace jev::platform::win32
