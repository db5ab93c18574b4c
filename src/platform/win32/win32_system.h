// System facts on Windows: environment, shell folders, version, architecture, user name,
// ticks, the running executable's path, command line and resources.
#pragma once

#include "platform/platform.h"

namespace jev::platform::win32 {

class Win32System : public System {
 public:
  std::optional<std::string> environment(const std::string& name) override;
  std::string special_folder(int csidl) override;
  std::string windows_directory() override;
  std::string user_name() override;
  WindowsVersion version() override;
  CalendarDate local_date() override;
  bool is_64bit_windows() override;
  bool is_64bit_process() override { return sizeof(void*) == 8; }
  std::uint32_t tick_count() override;
  void sleep_ms(std::uint32_t ms) override;
  std::string own_path() override;
  std::string own_command_line() override;
  Bytes own_resource(const std::string& type, int id) override;
  [[noreturn]] void exit_process(int code) override;
};

}  // namespace jev::platform::win32
