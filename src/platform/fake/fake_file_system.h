// Files and directories of the fake backend: real files under a test root (see fake_path.h),
// with the Windows parts Linux lacks kept beside them: attributes, file times, sharing of open
// files, read-only protection, the free space of a drive and the temporary folder. A host
// symbolic link under the root plays a junction or symbolic link: it carries the link bit, and
// removing it removes the link only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_path.h"
#include "platform/platform.h"

namespace jev::platform::fake {

struct FileTimes {
  std::optional<std::uint64_t> created;
  std::optional<std::uint64_t> accessed;
  std::optional<std::uint64_t> modified;
};

// Open files by host path, shared with the open File objects so that they can leave it.
struct OpenTable;

class FakeFileSystem : public FileSystem {
 public:
  explicit FakeFileSystem(std::filesystem::path root);
  ~FakeFileSystem() override;

  std::unique_ptr<File> open(const std::string& path, Access access, Share share,
                             Disposition disposition) override;
  bool exists(const std::string& path) override;
  bool is_directory(const std::string& path) override;
  bool create_directory(const std::string& path) override;
  bool remove_file(const std::string& path) override;
  bool remove_directory(const std::string& path) override;
  bool move_file(const std::string& from, const std::string& to) override;
  bool copy_file(const std::string& from, const std::string& to) override;
  bool replace_file(const std::string& from, const std::string& to) override;
  std::vector<DirEntry> list_directory(const std::string& path) override;
  std::optional<std::uint32_t> get_attributes(const std::string& path) override;
  bool set_attributes(const std::string& path, std::uint32_t attributes) override;
  bool set_times(const std::string& path, std::optional<std::uint64_t> created,
                 std::optional<std::uint64_t> accessed,
                 std::optional<std::uint64_t> modified) override;
  std::optional<std::uint64_t> free_space(const std::string& path) override;
  std::string temp_folder() override { return temp_folder_; }
  // Removes at once when it can; otherwise (a locked file, a folder that is not empty) records
  // the path in `at_restart`, unless `restart_removal_allowed` is false (no administrator).
  bool remove_now_or_at_restart(const std::string& path) override;
  std::uint32_t last_error() override;

  // ---- test controls
  // Host path of a Windows path (empty for an invalid one); the file need not exist.
  std::filesystem::path host_path(const std::string& windows_path) const;
  // Creates a directory with all its parents; false on an invalid path.
  bool make_directories(const std::string& path);
  // Writes a whole file (parents created); reads one (nullopt when missing).
  bool write_text(const std::string& path, const std::string& bytes);
  std::optional<std::string> read_text(const std::string& path) const;
  // Times set through set_times, by path or on an open file (absent ones never set).
  FileTimes times(const std::string& path) const;
  // How often times were set by path and on open files.
  int times_set_by_path = 0;
  int times_set_on_files = 0;
  // As if another process held the file open without sharing: opens and deletes fail.
  void lock(const std::string& path, bool locked);
  // Free bytes per drive letter ('C'); unset drives report `default_free_space`.
  void set_free_space(char drive, std::optional<std::uint64_t> bytes);
  std::uint64_t default_free_space = 64ull << 30;
  // Must end with a backslash; the constructor creates the default one.
  void set_temp_folder(const std::string& path) { temp_folder_ = path; }
  // A full disk: from now on, writes to open files may put down `bytes` more in all; a write
  // beyond that puts down what fits and fails with k_error_disk_full. nullopt: no limit.
  void set_write_limit(std::optional<std::uint64_t> bytes);
  // Number of File objects open right now.
  std::size_t open_file_count() const;
  PathMap& paths() { return paths_; }
  // Paths marked for removal at the next system start, in order.
  std::vector<std::string> at_restart;
  bool restart_removal_allowed = true;
  // When set, every removal that succeeded ("removed PATH") and every path marked for removal
  // at restart ("at restart PATH") is appended, so that tests can check an order across
  // services (FakePlatform shares one journal with the fake System).
  std::vector<std::string>* journal = nullptr;

 private:
  bool fail(std::uint32_t error);
  std::optional<std::filesystem::path> existing(const std::string& path);
  // What a copy and a replace check alike: an existing file to take from, and a target that
  // resolves into an existing directory and is not a directory itself. nullopt (the error set)
  // otherwise.
  struct Transfer {
    std::filesystem::path source;
    std::filesystem::path target;
  };
  std::optional<Transfer> transfer_paths(const std::string& from, const std::string& to);
  std::uint32_t stored_attributes(const std::filesystem::path& host, bool directory) const;
  bool writable(const std::filesystem::path& host);
  bool in_use(const std::filesystem::path& host) const;

  PathMap paths_;
  std::shared_ptr<OpenTable> open_;
  std::map<std::string, std::uint32_t> attributes_;  // by host path; unset: archive/directory
  std::map<std::string, FileTimes> times_;
  std::map<char, std::uint64_t> free_space_;
  std::string temp_folder_;
};

}  // namespace jev::platform::fake
