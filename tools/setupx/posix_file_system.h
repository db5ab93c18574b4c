// The FileSystem of setupx on Linux. The engine speaks GBK paths with backslashes; this
// backend converts them to UTF-8 and turns backslashes into slashes (after the conversion, so
// a GBK trail byte 0x5C is never mistaken for a separator). Attributes map onto the write
// permission (read-only) and the directory bit, a symbolic link reports the link bit; times onto
// the access and modification times. Errors are reported with the Windows codes the engine
// knows.
#pragma once

#include <string>

#include "platform/platform.h"

namespace jev::setupx {

class PosixFileSystem : public platform::FileSystem {
 public:
  std::unique_ptr<platform::File> open(const std::string& path, platform::Access access,
                                       platform::Share share,
                                       platform::Disposition disposition) override;
  bool exists(const std::string& path) override;
  bool is_directory(const std::string& path) override;
  bool create_directory(const std::string& path) override;
  bool remove_file(const std::string& path) override;
  bool remove_directory(const std::string& path) override;
  bool move_file(const std::string& from, const std::string& to) override;
  bool copy_file(const std::string& from, const std::string& to) override;
  bool replace_file(const std::string& from, const std::string& to) override;
  std::vector<platform::DirEntry> list_directory(const std::string& path) override;
  std::optional<std::uint32_t> get_attributes(const std::string& path) override;
  bool set_attributes(const std::string& path, std::uint32_t attributes) override;
  bool set_times(const std::string& path, std::optional<std::uint64_t> created,
                 std::optional<std::uint64_t> accessed,
                 std::optional<std::uint64_t> modified) override;
  std::optional<std::uint64_t> free_space(const std::string& path) override;
  std::string temp_folder() override { return "/tmp\\"; }
  std::uint32_t last_error() override { return last_error_; }

  // The host (UTF-8, slash-separated) path of an engine path.
  static std::string host_path(const std::string& path);
  // The Windows error code the engine knows for an errno value (other values as they are).
  static std::uint32_t windows_error(int error);

 private:
  bool result(bool ok);
  std::uint32_t last_error_ = 0;
};

}  // namespace jev::setupx
