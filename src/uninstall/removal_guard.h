// What the removal of installed items may touch. The uninstaller's settings are a file in the
// user's hands, so whatever they say, the removal never deletes a drive or share root, a folder
// the system names (every known folder of the user and of all users: Windows, system, profile,
// desktop, documents, music, downloads, Program Files, the Start-menu Programs folders, ...) or
// a folder above one of them, and never follows a relative path. Every deletion of the
// uninstall, the one at the program's end included, asks this guard first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace jev::uninstall {

// "X:\..." (drive, colon, backslash) or a UNC path "\\server\...". "C:file" and "\dir" are
// relative to the current drive or directory and do not count.
bool is_absolute_path(std::string_view path);

// True when a component of `path` (between "\" or "/") is made only of dots and blanks: "..",
// and the forms Windows trims to it, lead to another folder than the text shows.
bool has_relative_step(std::string_view path);

// Absolute and without a relative step: a path the removal may act on.
bool is_usable_path(std::string_view path);

// A name that stays one entry when appended to a folder: not empty, no "\", "/" or ":", not
// made only of dots and blanks.
bool is_plain_name(std::string_view name);

// The path in one comparable form: ASCII letters in lower case (never inside a double-byte
// character), "/" as "\", the "\\?\" prefix dropped and trailing backslashes removed.
std::string comparable_path(std::string_view path);

// `path` without the backslashes at its end (never a trail byte of a double-byte character).
std::string without_trailing_backslashes(std::string path);

// True when `path` lies below `directory` (not the directory itself), compared as Windows
// compares paths.
bool is_inside(std::string_view path, std::string_view directory);

// True when both name the same path.
bool same_path(std::string_view a, std::string_view b);

class RemovalGuard {
 public:
  // Collects the folders the system names for this user and machine.
  RemovalGuard(platform::System& system, platform::FileSystem& files);

  // True for an empty path, a drive or share root, a protected folder and any folder above
  // one: none of them may be deleted, as a file or as a tree.
  bool is_protected(std::string_view path) const;

 private:
  void add(const std::string& folder);

  std::vector<std::string> folders_;  // comparable_path forms
};

}  // namespace jev::uninstall
