// Files and directories on Windows: CreateFileW and friends with GBK paths converted through
// code page 936, 64-bit positions and sizes. last_error() is GetLastError() of the last call
// that failed on this object.
#pragma once

#include "platform/platform.h"

namespace jev::platform::win32 {

class Win32FileSystem : public FileSystem {
 public:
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
  std::string temp_folder() override;
  bool remove_now_or_at_restart(const std::string& path) override;
  std::uint32_t last_error() override { return last_error_; }

 private:
  bool failed();
  std::uint32_t last_error_ = 0;
};

}  // namespace jev::platform::win32
