// System facts on Windows through the W calls, converted to GBK with code page 936.
#include "platform/win32/win32_system.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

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

// The CSIDL folders that name a folder of the file system, for the user and for all users.
constexpr int k_csidl_folders[] = {
    CSIDL_DESKTOPDIRECTORY,
    CSIDL_PERSONAL,
    CSIDL_FAVORITES,
    CSIDL_STARTUP,
    CSIDL_RECENT,
    CSIDL_SENDTO,
    CSIDL_STARTMENU,
    CSIDL_PROGRAMS,
    CSIDL_MYMUSIC,
    CSIDL_MYVIDEO,
    CSIDL_MYPICTURES,
    CSIDL_NETHOOD,
    CSIDL_FONTS,
    CSIDL_TEMPLATES,
    CSIDL_APPDATA,
    CSIDL_LOCAL_APPDATA,
    CSIDL_PRINTHOOD,
    CSIDL_INTERNET_CACHE,
    CSIDL_COOKIES,
    CSIDL_HISTORY,
    CSIDL_PROFILE,
    CSIDL_ADMINTOOLS,
    CSIDL_CDBURN_AREA,
    CSIDL_COMMON_DESKTOPDIRECTORY,
    CSIDL_COMMON_DOCUMENTS,
    CSIDL_COMMON_FAVORITES,
    CSIDL_COMMON_STARTUP,
    CSIDL_COMMON_STARTMENU,
    CSIDL_COMMON_PROGRAMS,
    CSIDL_COMMON_MUSIC,
    CSIDL_COMMON_VIDEO,
    CSIDL_COMMON_PICTURES,
    CSIDL_COMMON_TEMPLATES,
    CSIDL_COMMON_APPDATA,
    CSIDL_COMMON_ADMINTOOLS,
    CSIDL_WINDOWS,
    CSIDL_SYSTEM,
    CSIDL_SYSTEMX86,
    CSIDL_PROGRAM_FILES,
    CSIDL_PROGRAM_FILESX86,
    CSIDL_PROGRAM_FILES_COMMON,
    CSIDL_PROGRAM_FILES_COMMONX86,
    CSIDL_RESOURCES,
};

// Folders named by variables of the system; a variable of the user's cannot name less.
constexpr const wchar_t* k_folder_variables[] = {
    L"ProgramFiles",
    L"ProgramFiles(x86)",
    L"ProgramW6432",
    L"CommonProgramFiles",
    L"CommonProgramW6432",
    L"ProgramData",
    L"ALLUSERSPROFILE",
    L"PUBLIC",
    L"SystemRoot",
    L"USERPROFILE",
    L"APPDATA",
    L"LOCALAPPDATA",
    L"TEMP",
    L"TMP",
};

void add_folder(std::vector<std::string>& out, std::wstring path) {
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  if (path.size() < 2) return;
  out.push_back(narrow(path));
}

// A buffer filled by a call that returns the length it wrote (0 on failure).
template <typename Call>
void add_filled(std::vector<std::string>& out, Call call) {
  wchar_t buffer[MAX_PATH + 1] = {};
  const UINT n = call(buffer, MAX_PATH + 1);
  if (n > 0 && n <= MAX_PATH) add_folder(out, std::wstring(buffer, n));
}

// Every folder the shell's known-folder manager lists. Without COM on this thread it is set up
// for the call (and undone); on Windows XP the manager does not exist and nothing is added.
void add_manager_folders(std::vector<std::string>& out) {
  const HRESULT started = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IKnownFolderManager* manager = nullptr;
  if (SUCCEEDED(::CoCreateInstance(CLSID_KnownFolderManager, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IKnownFolderManager, reinterpret_cast<void**>(&manager)))) {
    KNOWNFOLDERID* ids = nullptr;
    UINT count = 0;
    if (SUCCEEDED(manager->GetFolderIds(&ids, &count))) {
      for (UINT i = 0; i < count; ++i) {
        IKnownFolder* folder = nullptr;
        if (FAILED(manager->GetFolder(ids[i], &folder))) continue;
        wchar_t* path = nullptr;
        if (SUCCEEDED(folder->GetPath(KF_FLAG_DONT_VERIFY, &path)) && path != nullptr) {
          add_folder(out, path);
        }
        ::CoTaskMemFree(path);
        folder->Release();
      }
      ::CoTaskMemFree(ids);
    }
    manager->Release();
  }
  if (SUCCEEDED(started)) ::CoUninitialize();
}

}  // namespace

std::vector<std::string> Win32System::known_folders() {
  std::vector<std::string> out;
  add_manager_folders(out);
  for (int csidl : k_csidl_folders) {
    wchar_t buffer[MAX_PATH] = {};
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) {
      add_folder(out, buffer);
    }
  }
  for (const wchar_t* name : k_folder_variables) {
    add_filled(out, [name](wchar_t* buffer, UINT size) {
      return static_cast<UINT>(::GetEnvironmentVariableW(name, buffer, size));
    });
  }
  add_filled(out, [](wchar_t* buffer, UINT size) { return ::GetWindowsDirectoryW(buffer, size); });
  add_filled(out, [](wchar_t* buffer, UINT size) { return ::GetSystemDirectoryW(buffer, size); });
  add_filled(out,
             [](wchar_t* buffer, UINT size) { return ::GetSystemWow64DirectoryW(buffer, size); });
  add_filled(out, [](wchar_t* buffer, UINT size) {
    return static_cast<UINT>(::GetTempPathW(size, buffer));
  });
  return out;
}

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
