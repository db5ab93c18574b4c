// System facts on Windows: environment, shell folders, version, architecture, user name,
// ticks, the running executable's path, command line and resources; and the uninstaller's link
// to the launcher that started it (win32_launcher_link.cpp).
#pragma once

#include "platform/platform.h"

namespace jev::platform::win32 {

class Win32System : public System {
 public:
  // Takes over the launcher link named in the environment, if any (see launcher_linked()),
  // and notes the program's own path.
  Win32System();
  ~Win32System() override;
  Win32System(const Win32System&) = delete;
  Win32System& operator=(const Win32System&) = delete;

  std::optional<std::string> environment(const std::string& name) override;
  std::string special_folder(int csidl) override;
  // The known folders of the shell's folder manager (Vista and later), the CSIDL folders of
  // this user and of all users, and the Windows, system, SysWOW64, Program Files, ProgramData
  // and temporary folders.
  std::vector<std::string> known_folders() override;
  std::string windows_directory() override;
  std::string user_name() override;
  WindowsVersion version() override;
  CalendarDate local_date() override;
  bool is_64bit_windows() override;
  bool is_64bit_process() override { return sizeof(void*) == 8; }
  std::uint32_t tick_count() override;
  void sleep_ms(std::uint32_t ms) override;
  // Noted at construction: asking the system takes the lock under which libraries load, so
  // a thread asking while another loads one would wait for it.
  std::string own_path() override { return own_path_; }
  std::string own_command_line() override;
  Bytes own_resource(const std::string& type, int id) override;
  [[noreturn]] void exit_process(int code) override;
  bool launcher_linked() override { return launcher_ != nullptr; }
  bool report_to_launcher(int exit_code) override;
  bool wait_for_launcher(std::uint32_t timeout_ms) override;

 private:
  static std::string module_path();

  std::string own_path_;
  void* report_pipe_ = nullptr;  // write end of the launcher's pipe; closed once reported
  void* launcher_ = nullptr;     // the launcher's process (SYNCHRONIZE)
};

}  // namespace jev::platform::win32
