// One line of an INI file, as the reader and the writer both see it: blank, a section header
// "[name]" or an entry "key=value" (a line without '=' is a key with an empty value).
#pragma once

#include <string_view>

namespace jev::config {

enum class IniLineKind { blank, section, entry };

struct IniLine {
  IniLineKind kind = IniLineKind::blank;
  std::string_view name;   // section or key name, blanks trimmed
  std::string_view value;  // entry value, blanks trimmed
};

// `line` is one line without its '\n' (a trailing '\r' counts as a blank). The views point
// into `line`. Brackets and '=' are found as whole characters, never as the trail byte of a
// double-byte character.
IniLine classify_ini_line(std::string_view line);

// `text` without leading and trailing blanks (space, tab, CR, vertical tab, form feed).
std::string_view trim_ini_blanks(std::string_view text);

}  // namespace jev::config
