// Classifying INI lines.
#include "config/ini_line.h"

#include "common/gbk_text.h"

namespace jev::config {
namespace {

// A '\n' is not listed because callers split the text at it.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::string_view trim_ini_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

IniLine classify_ini_line(std::string_view line) {
  IniLine result;
  const std::string_view text = trim_ini_blanks(line);
  if (text.empty()) return result;
  if (text.front() == '[') {
    // The search starts after the '[' and takes the first ']', so "[a] text" is section "a" and
    // the rest is ignored.
    const std::size_t close = common::find_text(text, "]", 1);
    if (close != common::k_not_found) {
      result.kind = IniLineKind::section;
      result.name = trim_ini_blanks(text.substr(1, close - 1));
      return result;
    }
    // A '[' without ']' is no header; the system reads such a line as an entry.
  }
  // There is no comment syntax here: ";x=1" becomes an entry with the key ";x".
  result.kind = IniLineKind::entry;
  // Only the first '=' separates: "a=b=c" has key "a" and value "b=c". A line that starts with '='
  // gets an empty key.
  const std::size_t equals = common::find_text(text, "=");
  if (equals == common::k_not_found) {
    result.name = text;
    return result;
  }
  result.name = trim_ini_blanks(text.substr(0, equals));
  result.value = trim_ini_blanks(text.substr(equals + 1));
  return result;
}

}  // namespace jev::config
