// Entry of uninst.exe. D is the folder of the launcher's own file (the install folder), W this
// run's own work folder temp + "Uninstall\" + the folder name of string resource 1 + "." + a
// number. Once D\uninst.dat is found whole, the launcher copies it without its first byte to
// W\<own file name>, writes its icon as W\uninst.ico and starts the copy with the parameter text
// "D" "W" 卸载 followed by each own argument and a blank. It then waits for the result the
// uninstaller reports through the link of platform/launcher_link.h and ends with it.
#include "common/exit_codes.h"
#include "platform/launcher_link.h"
#include "platform/win32/launcher/launcher.h"

namespace jev::launcher {
namespace {

// 卸载数据丢失，无法启动卸载程序！
constexpr wchar_t k_data_missing_text[] =
    L"\u5378\u8F7D\u6570\u636E\u4E22\u5931\uFF0C\u65E0\u6CD5\u542F\u52A8\u5378\u8F7D\u7A0B\u5E8F"
    L"\uFF01";
// 卸载: the uninstaller's third argument
constexpr wchar_t k_uninstall_word[] = L"\u5378\u8F7D";
// The uninstaller's default background switch.
constexpr wchar_t k_default_background_switch[] = L"-hp";
constexpr int k_cannot_start = common::k_exit_uninstall_data_missing;

WideText own_path() {
  WideText path;
  for (unsigned size = MAX_PATH;; size *= 2) {
    path.reserve(size);
    const DWORD n = ::GetModuleFileNameW(nullptr, path.chars, size);
    if (n == 0) ::ExitProcess(k_cannot_start);
    if (n < size) {
      path.length = n;
      return path;
    }
  }
}

WideText temp_folder() {
  WideText temp;
  temp.reserve(MAX_PATH + 1);
  DWORD n = ::GetTempPathW(temp.capacity, temp.chars);
  if (n >= temp.capacity) {
    temp.reserve(n);
    n = ::GetTempPathW(temp.capacity, temp.chars);
  }
  temp.length = n < temp.capacity ? n : 0;
  if (temp.length == 0 || temp.chars[temp.length - 1] != L'\\') temp.append(L'\\');
  return temp;
}

bool is_file(const wchar_t* path) {
  const DWORD attributes = ::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// True when `text` holds `part`, compared exactly (as the uninstaller looks for its switches).
bool contains(const WideText& text, const wchar_t* part) {
  const unsigned n = text_length(part);
  for (unsigned at = 0; at + n <= text.length; ++at) {
    unsigned i = 0;
    while (i < n && text.chars[at + i] == part[i]) ++i;
    if (i == n) return true;
  }
  return false;
}

// Reads the reported exit code; false when the pipe broke first (the uninstaller ended
// without reporting).
bool read_report(HANDLE pipe, DWORD* code) {
  unsigned char bytes[platform::k_launcher_report_size];
  DWORD have = 0;
  while (have < sizeof bytes) {
    DWORD got = 0;
    if (!::ReadFile(pipe, bytes + have, sizeof bytes - have, &got, nullptr) || got == 0) {
      return false;
    }
    have += got;
  }
  *code = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<DWORD>(bytes[3]) << 24;
  return true;
}

// The uninstaller's end of the link: the pipe's write end and a handle to this process, both
// inheritable, named in the link variable.
struct Link {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  HANDLE self = nullptr;
};

// False (and no link variable) when the handles could not be made: the uninstaller then runs
// without a link, and the launcher waits for its end instead.
bool open_link(Link& link) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  ::SetEnvironmentVariableW(platform::k_launcher_link_variable, nullptr);
  if (!::CreatePipe(&link.read_end, &link.write_end, &inherit, 0)) return false;
  ::SetHandleInformation(link.read_end, HANDLE_FLAG_INHERIT, 0);
  if (::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(),
                        &link.self, SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0)) {
    WideText value;
    value.append_decimal(reinterpret_cast<ULONG_PTR>(link.write_end));
    value.append(L',');
    value.append_decimal(reinterpret_cast<ULONG_PTR>(link.self));
    value.append(L',');
    value.append_decimal(::GetCurrentProcessId());
    if (::SetEnvironmentVariableW(platform::k_launcher_link_variable, value.c_str())) return true;
    ::CloseHandle(link.self);
  }
  ::CloseHandle(link.write_end);
  ::CloseHandle(link.read_end);
  return false;
}

// False when the uninstaller could not be started; `code` is then left alone.
bool start_and_wait(WideText& program, WideText& command_line, const wchar_t* directory,
                    DWORD& code) {
  Link link;
  const bool linked = open_link(link);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  command_line.c_str();
  const BOOL ok = ::CreateProcessW(program.c_str(), command_line.chars, nullptr, nullptr, linked, 0,
                                   nullptr, directory, &startup, &started);
  if (linked) {
    // Only the uninstaller's copy of the write end may stay open: the pipe then breaks when
    // the uninstaller ends without reporting.
    ::CloseHandle(link.write_end);
    ::CloseHandle(link.self);
    ::SetEnvironmentVariableW(platform::k_launcher_link_variable, nullptr);
  }
  if (!ok) {
    if (linked) ::CloseHandle(link.read_end);
    return false;
  }
  ::CloseHandle(started.hThread);
  if (linked && read_report(link.read_end, &code)) return true;
  ::WaitForSingleObject(started.hProcess, INFINITE);
  if (!::GetExitCodeProcess(started.hProcess, &code)) code = k_cannot_start;
  return true;
}

// The data cannot be used: the message, unless the run was asked to go on in the background
// (no one would answer it there, and a script would wait for ever).
DWORD stop_data_missing(bool background) {
  if (!background) ::MessageBoxW(nullptr, k_data_missing_text, L"", MB_OK | MB_ICONERROR);
  return k_cannot_start;
}

// The parameter text: "D" "W" 卸载 and each own argument, each followed by a blank; the copy's
// own path in front, as a program's command line starts.
WideText uninstaller_command_line(const WideText& copy, const WideText& dir, const WideText& work,
                                  const WideText& arguments) {
  WideText line;
  line.append(L'"');
  line.append(copy.chars, copy.length);
  line.append(L"\" \"");
  line.append(dir.chars, dir.length);
  line.append(L"\" \"");
  line.append(work.chars, work.length);
  line.append(L"\" ");
  line.append(k_uninstall_word);
  line.append(L' ');
  line.append(arguments.chars, arguments.length);
  return line;
}

// W\<own name> from the data file, and W\uninst.ico. False when the copy failed.
bool make_uninstaller_copy(const WideText& data, const WideText& work, const wchar_t* own_name,
                           WideText& copy) {
  copy.append(work.chars, work.length);
  copy.append(L'\\');
  copy.append(own_name);
  if (!copy_without_first_byte(data.chars, copy.c_str())) return false;
  WideText icon;
  icon.append(work.chars, work.length);
  icon.append(L"\\uninst.ico");
  write_own_icon(icon.c_str());
  return true;
}

DWORD run() {
  WideText own = own_path();
  unsigned slash = own.length;
  while (slash > 0 && own.chars[slash - 1] != L'\\') --slash;
  if (slash == 0) return k_cannot_start;
  WideText dir;
  dir.append(own.chars, slash - 1);
  WideText arguments;
  append_arguments(arguments, ::GetCommandLineW());

  WideText data;
  data.append(dir.chars, dir.length);
  data.append(L"\\uninst.dat");
  // The settings name the background switch, but they are inside the data that is missing or
  // being checked: the default switch stands for it. A script that asked for a background
  // uninstall gets the exit code, not a box nobody answers.
  const bool quiet = contains(arguments, k_default_background_switch);
  if (!is_file(data.c_str())) return stop_data_missing(quiet);
  // Only one uninstall of this folder runs; a second one ends at once and removes nothing.
  if (!claim_install_folder(dir)) return k_cannot_start;
  if (!ends_in_uninstall_tag(data.c_str())) return stop_data_missing(quiet);
  WideText temp = temp_folder();
  WideText work;
  WideText copy;
  if (!prepare_work_folder(temp, work)) return k_cannot_start;
  DWORD code = k_cannot_start;
  if (make_uninstaller_copy(data, work, own.chars + slash, copy)) {
    WideText line = uninstaller_command_line(copy, dir, work, arguments);
    // The temporary folder, not W or D, is the uninstaller's current folder: a process's
    // current folder cannot be removed.
    if (start_and_wait(copy, line, temp.c_str(), code)) return code;
  }
  // No uninstaller runs that would remove the work folder: this run leaves nothing behind.
  discard_work_folder(temp, work);
  return code;
}

}  // namespace
}  // namespace jev::launcher

// The process entry (no C runtime). 32-bit Windows calls it with a 4-byte aligned stack.
extern "C" __attribute__((force_align_arg_pointer)) void WinMainCRTStartup() {
  ::ExitProcess(jev::launcher::run());
}
