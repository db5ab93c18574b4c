// Every operating-system service the setup program uses, as small interfaces grouped by service.
// Paths and texts are GBK byte strings (code page 936); each backend converts at its own boundary.
// Backends: win32/ (the real program) and fake/ (Linux tests: drive paths under a test root,
// an in-memory registry, recorded and scripted interactions).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace jev::platform {

using Bytes = std::vector<std::uint8_t>;

// Operating-system error codes, with the numbers Windows gives them. Both backends report these
// through last_error() and ProcessResult::os_error.
inline constexpr std::uint32_t k_error_file_not_found = 2;
inline constexpr std::uint32_t k_error_path_not_found = 3;
inline constexpr std::uint32_t k_error_access_denied = 5;
inline constexpr std::uint32_t k_error_sharing_violation = 32;
inline constexpr std::uint32_t k_error_not_supported = 50;
inline constexpr std::uint32_t k_error_file_exists = 80;
inline constexpr std::uint32_t k_error_invalid_parameter = 87;
inline constexpr std::uint32_t k_error_disk_full = 112;
inline constexpr std::uint32_t k_error_invalid_name = 123;
inline constexpr std::uint32_t k_error_dir_not_empty = 145;
inline constexpr std::uint32_t k_error_already_exists = 183;
inline constexpr std::uint32_t k_error_directory = 267;  // a directory was expected
inline constexpr std::uint32_t k_error_cancelled = 1223;

// ---------------------------------------------------------------- files and directories

// Access rights of an open file: 0 data read and write, 1 read, 2 write, 3 read and write.
enum class Access { data = 0, read = 1, write = 2, read_write = 3 };
// Sharing with other openers: 0 exclusive, 1 read, 2 write, 3 both.
enum class Share { none = 0, read = 1, write = 2, read_write = 3 };
// How an open treats an existing or missing file.
enum class Disposition {
  open_existing,  // fail when missing (never creates)
  create_always,  // create or truncate
  open_always,    // open, create when missing
  create_new,     // create; fail with k_error_file_exists when anything is at the path
};
enum class SeekFrom { begin = 0, current = 1, end = 2 };

// An open file. Positions and sizes are 64-bit. Every call reports failure by its result;
// the object closes the handle when destroyed.
class File {
 public:
  virtual ~File() = default;
  // Reads up to `count` bytes at the current position into `out`; returns the count read
  // (0 at the end of the file), or -1 on failure.
  virtual std::int64_t read(void* out, std::size_t count) = 0;
  // Writes all `count` bytes; false when not all could be written (disk full, for example).
  virtual bool write(const void* data, std::size_t count) = 0;
  virtual bool seek(std::int64_t offset, SeekFrom from) = 0;
  virtual std::int64_t tell() = 0;
  // -1 on failure.
  virtual std::int64_t size() = 0;
  // Cuts or extends the file at the current position.
  virtual bool truncate_here() = 0;
  virtual bool flush() = 0;
  // Times as Windows FILETIME values, set through this open file (which needs write access);
  // absent ones are left alone. A file written to afterwards may get a new modification time.
  // False when they could not be set this way (the caller may still set them by path).
  virtual bool set_times(std::optional<std::uint64_t> /*created*/,
                         std::optional<std::uint64_t> /*accessed*/,
                         std::optional<std::uint64_t> /*modified*/) {
    return false;
  }
};

struct DirEntry {
  std::string name;  // file name only, GBK
  bool is_directory = false;
  std::uint64_t size = 0;
  std::uint32_t attributes = 0;
};

// Windows file attribute bits as stored in archives and on disk.
inline constexpr std::uint32_t k_attr_readonly = 0x1;
inline constexpr std::uint32_t k_attr_hidden = 0x2;
inline constexpr std::uint32_t k_attr_system = 0x4;
inline constexpr std::uint32_t k_attr_directory = 0x10;
inline constexpr std::uint32_t k_attr_archive = 0x20;
inline constexpr std::uint32_t k_attr_normal = 0x80;
// A link to another place (junction, symbolic link): removing it never touches what it names.
inline constexpr std::uint32_t k_attr_reparse_point = 0x400;

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens `path`; nullptr on failure (the OS error is in last_error()).
  virtual std::unique_ptr<File> open(const std::string& path, Access access, Share share,
                                     Disposition disposition) = 0;
  virtual bool exists(const std::string& path) = 0;
  virtual bool is_directory(const std::string& path) = 0;
  // Creates one directory level; true when it exists afterwards.
  virtual bool create_directory(const std::string& path) = 0;
  virtual bool remove_file(const std::string& path) = 0;
  // Removes an empty directory.
  virtual bool remove_directory(const std::string& path) = 0;
  // Renames a file or directory; fails when `to` exists.
  virtual bool move_file(const std::string& from, const std::string& to) = 0;
  // Copies a file with its attributes, replacing an existing `to` (fails when that one is
  // read-only or open without shared access).
  virtual bool copy_file(const std::string& from, const std::string& to) = 0;
  // Renames the file `from` to `to` in one step, replacing an existing file `to`. Fails, and
  // leaves `to` as it was, when `to` is a directory or cannot be replaced (open elsewhere;
  // read-only, on Windows).
  virtual bool replace_file(const std::string& from, const std::string& to) = 0;
  // Entries of a directory, without "." and "..".
  virtual std::vector<DirEntry> list_directory(const std::string& path) = 0;
  virtual std::optional<std::uint32_t> get_attributes(const std::string& path) = 0;
  virtual bool set_attributes(const std::string& path, std::uint32_t attributes) = 0;
  // Times as Windows FILETIME values (100 ns since 1601); absent ones are left alone.
  virtual bool set_times(const std::string& path, std::optional<std::uint64_t> created,
                         std::optional<std::uint64_t> accessed,
                         std::optional<std::uint64_t> modified) = 0;
  // Free bytes available to the caller on the volume holding `path`; nullopt when unknown.
  virtual std::optional<std::uint64_t> free_space(const std::string& path) = 0;
  // The system temporary folder, always with a trailing backslash.
  virtual std::string temp_folder() = 0;
  // Removes the file or empty directory `path` now or, when the system refuses because it is in
  // use (the running program's own file and its folder), marks it for removal when the system
  // next starts (which needs administrator rights). False when neither worked.
  virtual bool remove_now_or_at_restart(const std::string& path) { return false; }
  // The operating-system error code of the last failed call on this thread.
  virtual std::uint32_t last_error() = 0;
};

// ---------------------------------------------------------------- registry

enum class RegRoot : std::uint32_t {
  classes_root = 0x80000000u,
  current_user = 0x80000001u,
  local_machine = 0x80000002u,
  users = 0x80000003u,
  current_config = 0x80000005u,
};
// Which registry view an operation uses; `default_view` is the process's own.
enum class RegView { default_view, view_64, view_32 };
enum class RegType : std::uint32_t {
  none = 0,
  sz = 1,
  expand_sz = 2,
  binary = 3,
  dword = 4,
  multi_sz = 7,
  qword = 11,
};
struct RegValue {
  RegType type = RegType::none;
  Bytes data;  // raw value bytes; texts are GBK with a terminating zero
};

class Registry {
 public:
  virtual ~Registry() = default;
  virtual std::optional<RegValue> read_value(RegRoot root, const std::string& key,
                                             const std::string& name, RegView view) = 0;
  // Creates the key when missing.
  virtual bool write_value(RegRoot root, const std::string& key, const std::string& name,
                           const RegValue& value, RegView view) = 0;
  virtual bool delete_value(RegRoot root, const std::string& key, const std::string& name,
                            RegView view) = 0;
  // Deletes a key with everything below it.
  virtual bool delete_key(RegRoot root, const std::string& key, RegView view) = 0;
  // Creates a key (and the keys above it); true when it exists afterwards.
  virtual bool create_key(RegRoot root, const std::string& key, RegView view) = 0;
  virtual bool key_exists(RegRoot root, const std::string& key, RegView view) = 0;
  virtual std::vector<std::string> sub_keys(RegRoot root, const std::string& key, RegView view) = 0;
  // The names of the values a key holds (the default value as ""); empty when the key is missing.
  virtual std::vector<std::string> value_names(RegRoot root, const std::string& key,
                                               RegView view) = 0;
  // The 64-bit scope's system calls, looked up at run time. disable returns false when the
  // process has no redirection to disable or the call is missing.
  virtual bool disable_fs_redirection(void** saved) = 0;
  virtual bool revert_fs_redirection(void* saved) = 0;
  // Reflection bracket of the 64-bit scope (64-bit Windows Vista and Server 2008 reflect some
  // keys between the views): while on, each key that a view_64 call opens to change or read
  // has its reflection turned off right after the open and on again before the close. The
  // results of those system calls are ignored. Off at start.
  virtual void set_reflection_bracket(bool on) {}
};

// ---------------------------------------------------------------- system facts

struct WindowsVersion {
  int major = 0;
  int minor = 0;
};

// A day of the calendar; all zero when unknown.
struct CalendarDate {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
};

class System {
 public:
  virtual ~System() = default;
  // nullopt when the variable is not set.
  virtual std::optional<std::string> environment(const std::string& name) = 0;
  // A shell folder by CSIDL number, without trailing backslash; empty when unknown.
  virtual std::string special_folder(int csidl) = 0;
  // Every folder the system names for this user and for all users (the known folders: profile,
  // documents, music, pictures, downloads, the Start menu, Program Files, ProgramData, Windows,
  // system...), each without trailing backslash, in no particular order. Folders that do not
  // resolve on this machine are left out. Nothing of a program's own belongs to any of them.
  virtual std::vector<std::string> known_folders() { return {}; }
  virtual std::string windows_directory() = 0;
  virtual std::string user_name() = 0;
  virtual WindowsVersion version() = 0;
  // Today in local time; a backend that cannot tell gives all zero.
  virtual CalendarDate local_date() { return {}; }
  // True on x64 or Itanium Windows, whatever the build of this program.
  virtual bool is_64bit_windows() = 0;
  // True when this process is a 64-bit process.
  virtual bool is_64bit_process() = 0;
  virtual std::uint32_t tick_count() = 0;
  virtual void sleep_ms(std::uint32_t ms) = 0;
  // Full path of the running executable.
  virtual std::string own_path() = 0;
  // The command line as the system recorded it for this process, converted to GBK.
  virtual std::string own_command_line() = 0;
  // Bytes of a resource of the running executable; empty when missing.
  virtual Bytes own_resource(const std::string& type, int id) = 0;
  // Ends the process at once.
  [[noreturn]] virtual void exit_process(int code) = 0;

  // The uninstaller's link to the launcher uninst.exe that started it and waits for its result
  // (platform/launcher_link.h). Without a link (started some other way) nothing is linked,
  // nothing is reported and there is nothing to wait for.
  virtual bool launcher_linked() { return false; }
  // Hands `exit_code` to the launcher, which then ends with it. False without a link.
  virtual bool report_to_launcher(int exit_code) { return false; }
  // Waits at most `timeout_ms` for the launcher's process to end; true when it has ended or
  // there is no link.
  virtual bool wait_for_launcher(std::uint32_t timeout_ms) { return true; }
};

// ---------------------------------------------------------------- processes

enum class ShowWindow { hidden = 0, normal = 1, minimized = 2, maximized = 3 };

struct ProcessResult {
  bool started = false;
  std::uint32_t exit_code = 0;  // only when waited for
  std::uint32_t os_error = 0;
};

class Processes {
 public:
  virtual ~Processes() = default;
  // Starts a command line; waits for its end when `wait` is set.
  virtual ProcessResult create(const std::string& command_line, const std::string& directory,
                               ShowWindow show, bool wait) = 0;
  // Opens a file, program or address through the shell with `verb` (empty: default).
  virtual ProcessResult shell_execute(const std::string& file, const std::string& parameters,
                                      const std::string& directory, const std::string& verb,
                                      ShowWindow show, bool wait) = 0;
  // Starts a hidden helper of the system that removes the folder `tree` with everything in it
  // once this process has ended (a running program cannot delete its own file), and then
  // `parent` when that is empty. False when no helper could be started.
  virtual bool remove_after_exit(const std::string& tree, const std::string& parent) {
    return false;
  }
};

// ---------------------------------------------------------------- shell

struct ShellLink {
  std::string path;  // where the .lnk is written
  std::string target;
  std::string arguments;
  std::string working_directory;
  std::string description;
  std::string icon_path;
  int icon_index = 0;
  ShowWindow show = ShowWindow::normal;
};

class Shell {
 public:
  virtual ~Shell() = default;
  virtual bool create_link(const ShellLink& link) = 0;
  // Runs every shell verb of `file` (a full path) whose display name is exactly `verb_name`
  // (taskbar pinning); false when the file or the verb was not found.
  virtual bool invoke_verb(const std::string& file, const std::string& verb_name) = 0;
  // String `id` of the string table of the system library `module` (e.g. "shell32.dll", 5386
  // for the pin verb's caption); empty when missing.
  virtual std::string module_string(const std::string& module, int id) = 0;
  // Shows the folder picker; nullopt when cancelled.
  virtual std::optional<std::string> browse_for_folder(const std::string& title,
                                                       const std::string& start) = 0;
  // Imports a .reg file silently.
  virtual bool import_reg_file(const std::string& path) = 0;
};

// ---------------------------------------------------------------- user interaction

// Message box styles and answers use the system's numbers (MB_*, ID*).
class Interaction {
 public:
  virtual ~Interaction() = default;
  virtual int message_box(const std::string& text, const std::string& caption,
                          std::uint32_t style) = 0;
  // Modal text input; nullopt when cancelled. `masked` hides what is typed.
  virtual std::optional<std::string> input_box(const std::string& prompt, const std::string& title,
                                               bool masked) = 0;
};

// ---------------------------------------------------------------- modules, timers, messages

class Modules {
 public:
  virtual ~Modules() = default;
  // nullptr on failure; modules stay loaded until the process ends.
  virtual void* load(const std::string& path) = 0;
  virtual void* find_export(void* module, const std::string& name) = 0;
  // Calls an export of a loaded plug-in with 15 pointer-sized arguments, argument 1 first.
  // 64-bit: the platform's calling convention. 32-bit: the Windows API convention, and the
  // caller's stack is restored afterwards, so an export that removes fewer arguments (or none)
  // works too. An export declared with fewer parameters ignores the rest. The export's result.
  virtual std::uintptr_t call_export(void* function,
                                     const std::array<std::uintptr_t, 15>& arguments) = 0;
};

class MessagePump {
 public:
  virtual ~MessagePump() = default;
  // Runs the window messages that are waiting, then returns.
  virtual void pump_pending() = 0;
};

// All services of one backend. Tests build a fake one; the program builds the real one.
struct Platform {
  FileSystem& files;
  Registry& registry;
  System& system;
  Processes& processes;
  Shell& shell;
  Interaction& interaction;
  Modules& modules;
  MessagePump& pump;
};

}  // namespace jev::platform
