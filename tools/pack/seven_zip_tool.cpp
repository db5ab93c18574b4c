// Calling 7zz without a shell.
#include "seven_zip_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

extern char** environ;

namespace jev::tools {

int run_program(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool compress_directory(const std::string& directory, const std::string& archive,
                        const std::string& password, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(directory, ec) || fs::is_empty(directory, ec)) {
    error = "not a directory with files: " + directory;
    return false;
  }
  fs::remove(archive, ec);
  // "/absolute/DIR/*" makes 7zz store the names relative to DIR (a relative "DIR/*" would
  // keep the "DIR/" prefix).
  std::vector<std::string> argv = {
      "7zz", "a", "-t7z", "-y", "-bd", archive, (fs::absolute(directory) / "*").string()};
  if (!password.empty()) {
    argv.insert(argv.begin() + 4, "-mhe=on");
    argv.insert(argv.begin() + 4, "-p" + password);
  }
  int code = run_program(argv);
  if (code == -1) {
    error = "could not run 7zz (install the 7zip package)";
    return false;
  }
  if (code != 0) {
    error = "7zz failed with exit code " + std::to_string(code) + " for " + directory;
    return false;
  }
  return true;
}

}  // namespace jev::tools
