// Turning a stored entry name into a safe relative destination path. Names are split at both
// separators; empty and "." components are dropped. Refused: absolute names, drive letters and
// any ':' (streams), ".." and other components made only of dots and blanks, device names
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$, with any extension), control
// characters, the characters Windows forbids in names, and characters GBK cannot hold.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace jev::archive {

struct EntryPath {
  std::vector<std::u16string> parts;  // components, at least one
  std::string relative;               // GBK, components joined with '\'
};

// The safe path of `name`; nullopt with `reason` (ASCII) set when the name is refused.
std::optional<EntryPath> make_entry_path(const std::u16string& name, std::string& reason);

// Components of a stored name or pattern, split at '/' and '\', empty and "." dropped.
std::vector<std::u16string> split_entry_name(const std::u16string& name);

}  // namespace jev::archive
