// The whole fake backend for Linux tests: owns one fake of every service over a test root and
// hands them out as a Platform. Tests reach the fakes directly to script answers and to read
// what the code under test did.
//
//   jev::platform::fake::FakePlatform fake;          // fresh temporary root, removed at the end
//   fake.facts.is_64bit_windows = false;             // then fake.apply_facts() for folders
//   run_something(fake.platform());
//   EXPECT_TRUE(fake.files.exists("C:\\Program Files\\App\\a.exe"));
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_interaction.h"
#include "platform/fake/fake_modules.h"
#include "platform/fake/fake_processes.h"
#include "platform/fake/fake_registry.h"
#include "platform/fake/fake_shell.h"
#include "platform/fake/fake_system.h"
#include "platform/platform.h"

namespace jev::platform::fake {

class FakePlatform {
 public:
  // A new empty directory under the system's temporary folder, removed by the destructor.
  FakePlatform();
  // An existing or new directory that the caller keeps (not removed).
  explicit FakePlatform(std::filesystem::path root);
  ~FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  Platform platform();

  // Refills the environment and special folders from the bitness and user name in `facts`
  // (facts.set_defaults()) and creates the folders and the temporary folder on disk.
  void apply_facts();

  // Host path of a Windows path (empty for an invalid one).
  std::filesystem::path host_path(const std::string& windows_path) const {
    return files.host_path(windows_path);
  }
  const std::filesystem::path& root() const { return root_; }

  SystemFacts facts;  // declared before the fakes that read it
  // Removals of the file system and the process calls of the system, in order (see
  // FakeFileSystem::journal and FakeSystem::journal).
  std::vector<std::string> journal;
  FakeFileSystem files;
  FakeRegistry registry;
  FakeSystem system;
  FakeProcesses processes;
  FakeShell shell;
  FakeInteraction interaction;
  FakeModules modules;
  FakePump pump;

 private:
  std::filesystem::path root_;
  bool owns_root_ = false;
};

}  // namespace jev::platform::fake
