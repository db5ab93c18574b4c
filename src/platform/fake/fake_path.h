// Where the fake backend keeps a Windows path on the Linux disk: `C:\A\b.txt` lives at
// ROOT/C/A/b.txt, with GBK names stored as UTF-8. Windows names are case-insensitive, so each
// component finds an existing entry whatever its case; new entries keep the case given.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace jev::platform::fake {

// Compares two UTF-8 names as Windows compares file names (ASCII letters without case).
bool same_name(std::string_view a, std::string_view b);

struct ResolvedPath {
  std::filesystem::path host;  // empty when `error` is set
  std::uint32_t error = 0;     // k_error_invalid_name for a name Windows would refuse
};

class PathMap {
 public:
  explicit PathMap(std::filesystem::path root);

  // The host path of a Windows path (drive, UNC `\\server\share\...`, rooted `\x` on the
  // current drive, or relative to current_directory). `.` and `..` are folded, trailing dots and
  // blanks of names dropped, as Windows does.
  ResolvedPath resolve(const std::string& windows_path) const;

  const std::filesystem::path& root() const { return root_; }
  // GBK, with drive; relative paths start here.
  std::string current_directory = "C:\\";

 private:
  std::filesystem::path root_;
};

}  // namespace jev::platform::fake
