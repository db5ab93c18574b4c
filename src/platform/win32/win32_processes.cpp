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

}  // namespace jev::platform::win32
