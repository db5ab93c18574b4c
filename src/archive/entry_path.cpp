// Safety rules for entry names: nothing an archive names may land outside the destination.
#include "archive/entry_path.h"

#include <algorithm>
#include <array>

#include "common/codepage.h"

namespace jev::archive {
namespace {

// Checks a stored name and builds its relative GBK path. make_entry_path tests the raw name for a
// leading separator, splits it, then puts each component through part_problem and a GBK round trip
// before joining it on. One bad component refuses the whole name.
char16_t upper_ascii(char16_t c) {
  return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c;
}

bool is_device_name(const std::u16string& part) {
  // Windows ignores the extension and trailing blanks of a device name: "nul.txt" is NUL.
  std::u16string base = part.substr(0, part.find(u'.'));
  while (!base.empty() && base.back() == u' ') base.pop_back();
  std::transform(base.begin(), base.end(), base.begin(), upper_ascii);
  static const std::array<std::u16string, 6> k_fixed = {u"CON", u"PRN",    u"AUX",
                                                        u"NUL", u"CONIN$", u"CONOUT$"};
  if (std::find(k_fixed.begin(), k_fixed.end(), base) != k_fixed.end()) return true;
  if (base.size() != 4 || (base.compare(0, 3, u"COM") != 0 && base.compare(0, 3, u"LPT") != 0)) {
    return false;
  }
  // COM1-9, LPT1-9 and the superscript digits Windows also treats as devices.
  const char16_t d = base[3];
  return (d >= u'1' && d <= u'9') || d == u'\u00B9' || d == u'\u00B2' || d == u'\u00B3';
}

const char* part_problem(const std::u16string& part) {
  // Covers "..", but also "..." and components of blanks alone, because Windows drops trailing
  // dots and blanks from names.
  if (std::all_of(part.begin(), part.end(), [](char16_t c) { return c == u'.' || c == u' '; })) {
    return "name has a '..' component";
  }
  for (char16_t c : part) {
    if (c == u':') return "name has a drive letter or stream";
    if (c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*') {
      return "name has a character Windows forbids";
    }
  }
  if (is_device_name(part)) return "name is a device name";
  return nullptr;
}

}  // namespace

// "a//b/./c" gives a, b, c. A ".." is kept, so that part_problem can refuse it.
std::vector<std::u16string> split_entry_name(const std::u16string& name) {
  std::vector<std::u16string> parts;
  std::u16string current;
  for (char16_t c : name) {
    if (c == u'/' || c == u'\\') {
      if (!current.empty() && current != u".") parts.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty() && current != u".") parts.push_back(current);
  return parts;
}

std::optional<EntryPath> make_entry_path(const std::u16string& name, std::string& reason) {
  // Must look at the raw name: splitting drops the leading separator, and "/x" would pass as "x".
  if (!name.empty() && (name[0] == u'/' || name[0] == u'\\')) {
    reason = "name is absolute";
    return {};
  }
  EntryPath path;
  path.parts = split_entry_name(name);
  if (path.parts.empty()) {
    reason = "name is empty";
    return {};
  }
  for (const std::u16string& part : path.parts) {
    if (const char* problem = part_problem(part)) {
      reason = problem;
      return {};
    }
    const std::string gbk = common::utf16_to_gbk(part);
    // A character that GBK cannot hold does not come back unchanged, so comparing after the round
    // trip finds it.
    if (common::gbk_to_utf16(gbk) != part) {
      reason = "name has characters outside code page 936";
      return {};
    }
    // Joined after the checks; a GBK trail byte can equal '\', so splitting this string again
    // bytewise could cut a character.
    if (!path.relative.empty()) path.relative += '\\';
    path.relative += gbk;
  }
  return path;
}

}  // namespace jev::archive
