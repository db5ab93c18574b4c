// Writing INI values the way the system's private-profile writer does: an existing key gets its
// new value in place, a new key is added at the end of its section, and a new section is added
// at the end of the file. Everything else in the file stays byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace jev::config {

// `bytes` with `key` of `section` set to `value`. Section and key names match as the reader
// matches them; an existing key keeps its spelling. Added lines end with CRLF. One call writes
// one line, never several: a value ends at its first line break, and a section or key name
// holding a line break is refused (nullopt).
std::optional<std::string> ini_set_value(std::string_view bytes, std::string_view section,
                                         std::string_view key, std::string_view value);

// Sets one value in the file at `path`, creating the file when missing. False when an existing
// file cannot be read or the names are refused (the file is then left alone), or when the
// file cannot be written.
bool write_ini_value(platform::FileSystem& files, const std::string& path, std::string_view section,
                     std::string_view key, std::string_view value);

}  // namespace jev::config
