// System facts of the fake backend: a plain struct that tests set (version, architecture,
// environment, folders, own path and command line, resources, ticks), and the System that
// answers from it. exit_process throws ProcessExit so that a test can catch the end.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace jev::platform::fake {

struct SystemFacts {
  WindowsVersion version{6, 1};
  CalendarDate local_date{2026, 3, 9};
  bool is_64bit_windows = true;
  bool is_64bit_process = false;                   // the shipping build is 32-bit
  std::map<std::string, std::string> environment;  // lookups ignore the case of names
  std::map<int, std::string> special_folders;      // by CSIDL, no trailing backslash
  // What known_folders() answers: set_defaults fills the known folders of a Windows 10 user
  // (the special folders above, Music, Pictures, Videos, Downloads, Saved Games, Links,
  // Contacts, Searches, Public, ...).
  std::vector<std::string> known_folders;
  std::string windows_directory = "C:\\Windows";
  std::string user_name = "user";
  std::uint32_t tick_count = 100000;
  std::string own_path = "C:\\setup.exe";
  std::string own_command_line = "\"C:\\setup.exe\"";
  // By (type in upper case, id); FindResource ignores the case of type names.
  std::map<std::pair<std::string, int>, Bytes> resources;

  // Fills environment and special_folders the way a 64-bit (or 32-bit) Windows 7 set up for
  // `user_name` has them, with the program files folders this process would see.
  void set_defaults();
  void set_resource(const std::string& type, int id, Bytes data);
};

// Thrown by FakeSystem::exit_process.
struct ProcessExit {
  int code = 0;
};

class FakeSystem : public System {
 public:
  // `facts` is owned by the caller and outlives this object.
  explicit FakeSystem(SystemFacts& facts) : facts_(facts) {}

  std::optional<std::string> environment(const std::string& name) override;
  std::string special_folder(int csidl) override;
  std::vector<std::string> known_folders() override { return facts_.known_folders; }
  std::string windows_directory() override { return facts_.windows_directory; }
  std::string user_name() override { return facts_.user_name; }
  WindowsVersion version() override { return facts_.version; }
  CalendarDate local_date() override { return facts_.local_date; }
  bool is_64bit_windows() override { return facts_.is_64bit_windows; }
  bool is_64bit_process() override { return facts_.is_64bit_process; }
  // Advances only through sleep_ms or when a test changes facts.tick_count.
  std::uint32_t tick_count() override { return facts_.tick_count; }
  void sleep_ms(std::uint32_t ms) override;
  std::string own_path() override { return facts_.own_path; }
  std::string own_command_line() override { return facts_.own_command_line; }
  Bytes own_resource(const std::string& type, int id) override;
  [[noreturn]] void exit_process(int code) override;
  bool launcher_linked() override { return linked_to_launcher; }
  bool report_to_launcher(int exit_code) override;
  bool wait_for_launcher(std::uint32_t timeout_ms) override;

  std::uint64_t slept_ms = 0;
  std::optional<int> exit_code;  // set by exit_process before it throws
  // The launcher link: whether there is one, what was reported to it, and whether its process
  // ends within a wait.
  bool linked_to_launcher = false;
  std::optional<int> reported_code;
  bool launcher_ends = true;
  // When set, "report N", "wait MS" and "exit N" are appended in the order of the calls.
  std::vector<std::string>* journal = nullptr;

 private:
  SystemFacts& facts_;
};

}  // namespace jev::platform::fake
