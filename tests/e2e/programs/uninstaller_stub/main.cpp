// Test stand-in for the uninstaller, run by uninstall_launcher_test.sh under Wine.
//
// As the uninstaller (started by uninst.exe): writes <argument 1>\stub_record.txt (UTF-8, one
// "key=value" per line: the command line, each argument, the link variable as it arrived,
// whether the backend took it over), then with an argument "report=N" reports N through the
// backend's launcher link, waits for the launcher to end and deletes <argument 1>\uninst.exe
// (which only works once the launcher is gone); then it deletes uninst.ico and the launcher's
// lock uninst.lock beside itself and removes its own running file and its folder now or at the
// next system start. It ends with the code of an argument "exit=N" (default 9).
//
// As "read-message-box FLAG": waits up to 30 s for a message box of another process, prints its
// title, texts and whether it shows an icon, waits until the Windows file FLAG exists (the
// test's screenshot is taken) and closes the box with OK. Exit code 0 when a box was found.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/launcher_link.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_system.h"

namespace {

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

std::wstring window_text(HWND window) {
  wchar_t buffer[512] = {};
  ::GetWindowTextW(window, buffer, 512);
  return buffer;
}

std::wstring variable(const wchar_t* name) {
  wchar_t buffer[256] = {};
  const DWORD n = ::GetEnvironmentVariableW(name, buffer, 256);
  return n > 0 && n < 256 ? std::wstring(buffer, n) : L"(none)";
}

// The command line after the program name.
std::wstring parameters() {
  const wchar_t* p = ::GetCommandLineW();
  if (*p == L'"') {
    ++p;
    while (*p != 0 && *p != L'"') ++p;
    if (*p == L'"') ++p;
  } else {
    while (*p != 0 && *p != L' ' && *p != L'\t') ++p;
  }
  if (*p == L' ') ++p;
  return p;
}

int value_of(const std::vector<std::wstring>& args, const std::wstring& key, int fallback) {
  for (const auto& arg : args) {
    if (arg.rfind(key, 0) == 0) return _wtoi(arg.c_str() + key.size());
  }
  return fallback;
}

int play_uninstaller(const std::vector<std::wstring>& args) {
  const std::wstring install_dir = args.size() > 1 ? args[1] : L".";
  std::string record = "parameters=" + utf8(parameters()) + "\n";
  for (std::size_t i = 1; i < args.size(); ++i) {
    record += "arg" + std::to_string(i) + "=" + utf8(args[i]) + "\n";
  }
  record += "argc=" + std::to_string(args.size() - 1) + "\n";
  record += "link_variable=" + utf8(variable(jev::platform::k_launcher_link_variable)) + "\n";
  wchar_t cwd[MAX_PATH] = {};
  ::GetCurrentDirectoryW(MAX_PATH, cwd);
  record += "cwd=" + utf8(cwd) + "\n";

  jev::platform::win32::Win32System system;
  jev::platform::win32::Win32FileSystem files;
  record += "linked=" + std::to_string(system.launcher_linked()) + "\n";
  record += "variable_after=" + utf8(variable(jev::platform::k_launcher_link_variable)) + "\n";
  const int report = value_of(args, L"report=", -1);
  if (report >= 0) {
    record += "reported=" + std::to_string(system.report_to_launcher(report)) + "\n";
    record += "launcher_gone=" + std::to_string(system.wait_for_launcher(10000)) + "\n";
  }
  const std::wstring launcher = install_dir + L"\\uninst.exe";
  record += "launcher_deleted=" + std::to_string(::DeleteFileW(launcher.c_str()) != 0) + "\n";
  // Its folder as the uninstaller leaves it: everything else deleted, then its own file and the
  // folder removed now or at the next start of the system.
  const std::string own = system.own_path();
  const std::string own_dir = own.substr(0, own.find_last_of('\\'));
  files.copy_file(own_dir + "\\uninst.ico",
                  jev::platform::win32::narrow(install_dir) + "\\seen_uninst.ico");
  files.remove_file(own_dir + "\\uninst.ico");
  // The launcher's lock, free once the launcher has gone.
  files.remove_file(own_dir + "\\uninst.lock");
  record += "own_removal=" + std::to_string(files.remove_now_or_at_restart(own)) + "\n";
  record += "own_gone_now=" + std::to_string(!files.exists(own)) + "\n";
  record += "dir_removal=" + std::to_string(files.remove_now_or_at_restart(own_dir)) + "\n";

  const std::wstring record_path = install_dir + L"\\stub_record.txt";
  HANDLE out = ::CreateFileW(record_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  ::WriteFile(out, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
  ::CloseHandle(out);
  return value_of(args, L"exit=", 9);
}

struct BoxSearch {
  HWND box = nullptr;
};

BOOL CALLBACK find_box(HWND window, LPARAM param) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  if (std::wstring(name) == L"#32770" && pid != ::GetCurrentProcessId() &&
      ::IsWindowVisible(window)) {
    reinterpret_cast<BoxSearch*>(param)->box = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK print_child(HWND child, LPARAM) {
  wchar_t name[64] = {};
  ::GetClassNameW(child, name, 64);
  const LONG_PTR style = ::GetWindowLongPtrW(child, GWL_STYLE);
  if (std::wstring(name) == L"Static" && (style & SS_TYPEMASK) == SS_ICON) {
    std::printf("icon=%d\n", ::SendMessageW(child, STM_GETICON, 0, 0) != 0 ? 1 : 0);
  } else if (!window_text(child).empty()) {
    std::printf("%s=%s\n", utf8(name).c_str(), utf8(window_text(child)).c_str());
  }
  return TRUE;
}

int read_message_box(const std::wstring& flag) {
  BoxSearch search;
  for (int i = 0; i < 300 && search.box == nullptr; ++i) {
    ::EnumWindows(find_box, reinterpret_cast<LPARAM>(&search));
    if (search.box == nullptr) ::Sleep(100);
  }
  if (search.box == nullptr) {
    std::printf("no message box\n");
    return 1;
  }
  std::printf("title=%s\n", utf8(window_text(search.box)).c_str());
  ::EnumChildWindows(search.box, print_child, 0);
  std::printf("found\n");
  std::fflush(stdout);
  for (int i = 0; i < 300 && ::GetFileAttributesW(flag.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
    ::Sleep(100);
  }
  ::PostMessageW(search.box, WM_COMMAND, IDOK, 0);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> args(argv, argv + argc);
  if (args.size() == 3 && args[1] == L"read-message-box") return read_message_box(args[2]);
  return play_uninstaller(args);
}
