// Text files given beside a project file (licence, interface texts, .reg files): what editors
// put in front of the text (a UTF-8 byte order mark) is dropped, and a file that is not UTF-8 is
// named as such instead of being shown as garbled characters.
#pragma once

#include <string>
#include <string_view>

namespace jev::tools {

// A side file's text, or why it cannot be read as UTF-8.
struct SideText {
  std::string utf8;     // the text without a leading byte order mark
  std::string problem;  // empty when the file is UTF-8
};

SideText decode_side_text(std::string_view bytes);

// The first character of `utf8` that has no code page 936 form, with its line (from 1) in
// `line`; empty when every character has one.
std::string first_character_outside_gbk(std::string_view utf8, int& line);

}  // namespace jev::tools
