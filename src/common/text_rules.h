// Small text rules shared by every layer: the boolean texts of configuration files, the path
// normalisation applied to install directories, and the switch test of the command line.
#pragma once

#include <string>
#include <string_view>

namespace jev::common {

inline constexpr std::string_view k_true_text = "\xD5\xE6";   // 真
inline constexpr std::string_view k_false_text = "\xBC\xD9";  // 假

// True only for exactly "真"; any other text, the empty one included, is false.
bool is_true_text(std::string_view text);

// The text for a boolean as configuration files store it: "真" or "假".
std::string_view bool_text(bool value);

// First character upper-cased when it is an ASCII lower-case letter, and one trailing
// backslash removed (a trail byte 0x5C of a double-byte character is not a backslash).
std::string normalize_path(std::string_view path);

// True when `switch_text` is not empty and occurs in `text` (case-sensitive substring test).
bool contains_switch(std::string_view text, std::string_view switch_text);

}  // namespace jev::common
