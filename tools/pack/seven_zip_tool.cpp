// Calling the archiver without a shell.
#include "seven_zip_tool.h"

#include <filesystem>
#include <random>

#include "host_path.h"

#ifdef _WIN32
#include <process.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

namespace jev::tools {

namespace {

#ifdef _WIN32
std::string g_archiver = "7z.exe";

// One argument as the C run time splits the command line again: quoted when it holds blanks or
// quotes, backslashes before a quote doubled.
std::wstring quote_argument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}
#else
std::string g_archiver = "7zz";
#endif

}  // namespace

void set_archiver(const std::string& program) {
  g_archiver = program;
}

const std::string& archiver() {
  return g_archiver;
}

std::string make_scratch_dir(const std::string& prefix) {
  namespace fs = std::filesystem;
  std::random_device random;
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return {};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = temp / (prefix + std::to_string(random()));
    if (fs::create_directory(candidate, ec)) return utf8_path(candidate);
  }
  return {};
}

#ifdef _WIN32
int run_program(const std::vector<std::string>& argv) {
  std::vector<std::wstring> quoted;
  for (const std::string& arg : argv) quoted.push_back(quote_argument(host_path(arg).wstring()));
  std::vector<const wchar_t*> args;
  for (const std::wstring& arg : quoted) args.push_back(arg.c_str());
  args.push_back(nullptr);
  const intptr_t code = _wspawnvp(_P_WAIT, host_path(argv[0]).wstring().c_str(), args.data());
  return code == -1 ? -1 : static_cast<int>(code);
}
#else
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
#endif

std::string describe_layout(const PayloadLayout& layout) {
  if (layout.one_block) return "LZMA2, one solid block";
  const std::uint64_t mib = std::uint64_t{1} << 20;
  const std::string size = layout.block_bytes % mib == 0
                               ? std::to_string(layout.block_bytes / mib) + " MiB"
                               : std::to_string(layout.block_bytes) + " bytes";
  return "LZMA2, " + size + " blocks, decodes in parallel";
}

std::vector<std::string> compress_arguments(const std::string& directory,
                                            const std::string& archive, const std::string& password,
                                            const PayloadLayout& layout) {
  namespace fs = std::filesystem;
  // "/absolute/DIR/*" makes the archiver store the names relative to DIR (a relative "DIR/*"
  // would keep the "DIR/" prefix).
  std::vector<std::string> argv = {archiver(), "a", "-t7z", "-y", "-bd", "-bso0", "-bsp0"};
  if (layout.show_progress) argv = {archiver(), "a", "-t7z", "-y", "-bso0", "-bsp2"};
  if (layout.one_block) {
    // Two threads serve the match finder of one LZMA2 stream; more would make the archiver
    // cut the stream into blocks of its own.
    argv.push_back("-mmt=2");
  } else {
    // The LZMA2 block size: a dictionary reset at every border (the dictionary is capped at
    // the block size). Executables keep their BCJ filter in front of it.
    const std::uint64_t mib = std::uint64_t{1} << 20;
    argv.push_back("-m0=LZMA2:c=" + (layout.block_bytes % mib == 0
                                         ? std::to_string(layout.block_bytes / mib) + "m"
                                         : std::to_string(layout.block_bytes) + "b"));
  }
  if (!layout.store_times) argv.push_back("-mtm=off");
  if (!password.empty()) {
    argv.push_back("-p" + password);
    argv.push_back("-mhe=on");
    argv.push_back("-mhc=off");
  }
  argv.push_back(archive);
  argv.push_back(utf8_path(fs::absolute(host_path(directory)) / "*"));
  return argv;
}

bool compress_directory(const std::string& directory, const std::string& archive,
                        const std::string& password, const PayloadLayout& layout,
                        std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(host_path(directory), ec) || fs::is_empty(host_path(directory), ec)) {
    error = "not a directory with files: " + directory;
    return false;
  }
  fs::remove(host_path(archive), ec);
  const std::vector<std::string> argv = compress_arguments(directory, archive, password, layout);
  int code = run_program(argv);
  if (code == -1) {
#ifdef _WIN32
    error = "could not run " + archiver() + " (install 7-Zip, or give its 7z.exe with --7z)";
#else
    error = "could not run " + archiver() + " (install the 7zip package)";
#endif
    return false;
  }
  if (code != 0) {
    error = archiver() + " failed with exit code " + std::to_string(code) + " for " + directory;
    return false;
  }
  return true;
}

}  // namespace jev::tools
