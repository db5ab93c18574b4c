// Process starts on Windows. The command line buffer is writable, as CreateProcessW requires;
// the window messages of the calling thread keep running while a started program is awaited,
// so that the wizard keeps drawing.
#include "platform/win32/win32_processes.h"

#include <windows.h>

#include <shellapi.h>

#include "platform/win32/wide_text.h"

namespace jev::platform::win32 {
namespace {

void pump_messages() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Left for the main loop to see.
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

}  // namespace

std::uint32_t wait_for_process(void* process) {
  HANDLE handle = static_cast<HANDLE>(process);
  for (;;) {
    DWORD rc = ::MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT);
    if (rc != WAIT_OBJECT_0 + 1) break;  // the process ended (or the wait failed)
    pump_messages();
  }
  DWORD code = 0;
  ::GetExitCodeProcess(handle, &code);
  return code;
}

ProcessResult Win32Processes::create(const std::string& command_line, const std::string& directory,
                                     ShowWindow show, bool wait) {
  ProcessResult result;
  std::wstring line = wide(command_line);
  std::wstring dir = wide(directory);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(show_command(static_cast<int>(show)));
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        dir.empty() ? nullptr : dir.c_str(), &startup, &info)) {
    result.os_error = ::GetLastError();
    return result;
  }
  result.started = true;
  if (wait) result.exit_code = wait_for_process(info.hProcess);
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  return result;
}

ProcessResult Win32Processes::shell_execute(const std::string& file, const std::string& parameters,
                                            const std::string& directory, const std::string& verb,
                                            ShowWindow show, bool wait) {
  ProcessResult result;
  std::wstring wfile = wide(file), wparams = wide(parameters), wdir = wide(directory);
  std::wstring wverb = wide(verb);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = wverb.empty() ? nullptr : wverb.c_str();
  info.lpFile = wfile.c_str();
  info.lpParameters = wparams.empty() ? nullptr : wparams.c_str();
  info.lpDirectory = wdir.empty() ? nullptr : wdir.c_str();
  info.nShow = show_command(static_cast<int>(show));
  if (!::ShellExecuteExW(&info)) {
    result.os_error = ::GetLastError();
    return result;
  }
  result.started = true;
  // A document opened in an already running program gives no process handle.
  if (info.hProcess != nullptr) {
    if (wait) result.exit_code = wait_for_process(info.hProcess);
    ::CloseHandle(info.hProcess);
  }
  return result;
}

// The helper is the system's command interpreter, started by its full path from the system
// folder (never found through the search path, since this process may run with administrator
// rights from the temporary folder). The folders reach it through two environment variables,
// quoted in a fixed command text: a path holds no quote character, and the interpreter does
// not expand the value of a variable a second time, so no folder name can change the command.
// It waits about two seconds, which the ending process needs, and tries once more after five.
bool Win32Processes::remove_after_exit(const std::string& tree, const std::string& parent) {
  wchar_t system_dir[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(system_dir, MAX_PATH);
  if (length == 0 || length >= MAX_PATH || tree.empty()) return false;
  if (!::SetEnvironmentVariableW(L"JEV_REMOVE_TREE", wide(tree).c_str()) ||
      !::SetEnvironmentVariableW(L"JEV_REMOVE_PARENT", wide(parent).c_str())) {
    return false;
  }
  const std::wstring program = std::wstring(system_dir) + L"\\cmd.exe";
  // Everything behind "if exist" belongs to it: the second try runs only when needed.
  std::wstring command =
      L"\"" + program +
      L"\" /d /q /v:off /c ping -n 3 127.0.0.1 >nul & rd /s /q \"%JEV_REMOVE_TREE%\" 2>nul & "
      L"rd \"%JEV_REMOVE_PARENT%\" 2>nul & if exist \"%JEV_REMOVE_TREE%\" ping -n 6 127.0.0.1 "
      L">nul & rd /s /q \"%JEV_REMOVE_TREE%\" 2>nul & rd \"%JEV_REMOVE_PARENT%\" 2>nul";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, system_dir, &startup, &process)) {
    return false;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

}  // namespace jev::platform::win32
