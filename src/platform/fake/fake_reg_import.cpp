// .reg file reader of the fake backend. Lines ending in '\' continue on the next line (hex
// lists); quoted texts are read byte-wise with GBK double-byte characters kept whole, so a
// trail byte 0x5C is never taken for an escape.
#include "platform/fake/fake_reg_import.h"

#include <cctype>
#include <optional>
#include <vector>

#include "common/codepage.h"

namespace jev::platform::fake {
namespace {

// Applies the contents of a .reg file to a registry. The bytes are first cut into GBK lines, with
// continued hex lists joined, and the first line that is not blank must be a known header. From
// there a bracketed line selects the key that the value lines after it change. Changes are made as
// the lines are read, so a malformed line returns false but leaves the earlier changes in place.
struct Target {
  RegRoot root = RegRoot::current_user;
  std::string key;
};

std::optional<Target> parse_key(const std::string& path) {
  static const std::pair<const char*, RegRoot> roots[] = {
      {"HKEY_LOCAL_MACHINE", RegRoot::local_machine},
      {"HKLM", RegRoot::local_machine},
      {"HKEY_CURRENT_USER", RegRoot::current_user},
      {"HKCU", RegRoot::current_user},
      {"HKEY_CLASSES_ROOT", RegRoot::classes_root},
      {"HKCR", RegRoot::classes_root},
      {"HKEY_USERS", RegRoot::users},
      {"HKEY_CURRENT_CONFIG", RegRoot::current_config},
  };
  // Without a backslash, find gives npos and head is the whole path, so a bare root name is
  // accepted with an empty key. HKCU\Software\A gives HKCU and Software\A.
  std::string head = path.substr(0, path.find('\\'));
  for (const auto& [name, root] : roots) {
    if (head != name) continue;
    return Target{root, head.size() < path.size() ? path.substr(head.size() + 1) : ""};
  }
  return std::nullopt;
}

// Range of the first byte of a GBK pair; 0x80 and 0xFF count as single bytes.
bool lead_byte(unsigned char c) {
  return c >= 0x81 && c <= 0xFE;
}

// Reads a quoted text starting at `pos` (on the opening quote); moves `pos` past the closing one.
std::optional<std::string> quoted(const std::string& line, std::size_t& pos) {
  if (pos >= line.size() || line[pos] != '"') return std::nullopt;
  std::string out;
  for (++pos; pos < line.size(); ++pos) {
    auto c = static_cast<unsigned char>(line[pos]);
    if (lead_byte(c) && pos + 1 < line.size()) {
      // pos++ steps over the first byte of the pair and the loop's ++pos over the second.
      out += line.substr(pos++, 2);
    } else if (c == '\\' && pos + 1 < line.size()) {
      out += line[++pos];
    } else if (c == '"') {
      ++pos;
      return out;
    } else {
      out += static_cast<char>(c);
    }
  }
  return std::nullopt;
}

std::optional<Bytes> hex_list(const std::string& text) {
  Bytes out;
  std::string digits;
  // The added comma closes the last number, so no flush is needed after the loop. Empty items are
  // skipped, so an empty text gives no bytes, and "1,0a," gives 01 0A.
  for (char c : text + ",") {
    if (c == ',') {
      if (digits.empty()) continue;
      if (digits.size() > 2) return std::nullopt;
      out.push_back(static_cast<std::uint8_t>(std::stoul(digits, nullptr, 16)));
      digits.clear();
    } else if (std::isxdigit(static_cast<unsigned char>(c))) {
      digits += c;
    } else if (c != ' ' && c != '\t') {
      return std::nullopt;
    }
  }
  return out;
}

// The value part after '='; nullopt when it cannot be read, a value of type none for "-".
std::optional<RegValue> parse_data(const std::string& text) {
  RegValue v;
  if (text == "-") return v;
  if (!text.empty() && text[0] == '"') {
    std::size_t pos = 0;
    auto s = quoted(text, pos);
    if (!s) return std::nullopt;
    v.type = RegType::sz;
    v.data.assign(s->begin(), s->end());
    // String data includes its terminating zero: "ab" is stored as three bytes.
    v.data.push_back(0);
    return v;
  }
  // 14 is the six characters of "dword:" plus eight digits. The bytes are stored lowest first, so
  // 00000102 becomes 02 01 00 00.
  if (text.rfind("dword:", 0) == 0 && text.size() == 14) {
    std::uint32_t n = static_cast<std::uint32_t>(std::stoul(text.substr(6), nullptr, 16));
    v.type = RegType::dword;
    v.data = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
              static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
    return v;
  }
  std::size_t colon = text.find(':');
  if (colon == std::string::npos || text.rfind("hex", 0) != 0) return std::nullopt;
  std::string kind = text.substr(0, colon);
  v.type = RegType::binary;
  // The number in brackets is the value type in hexadecimal. For "hex(2)", size 6, substr(4, 1)
  // picks out the "2".
  if (kind.size() > 5 && kind[3] == '(' && kind.back() == ')') {
    v.type = static_cast<RegType>(std::stoul(kind.substr(4, kind.size() - 5), nullptr, 16));
  } else if (kind != "hex") {
    return std::nullopt;
  }
  auto bytes = hex_list(text.substr(colon + 1));
  if (!bytes) return std::nullopt;
  v.data = *bytes;
  return v;
}

// The file as GBK lines: version 5 files are UTF-16 and converted here.
std::vector<std::string> lines_of(const std::string& bytes) {
  std::string text = bytes;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    std::u16string wide;
    // Starts after the two marker bytes and joins each pair low byte first; an odd last byte is
    // left out.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    text = common::utf16_to_gbk(wide);
  }
  std::vector<std::string> lines;
  std::string current;
  for (char c : text + "\n") {
    if (c == '\r') continue;
    if (c != '\n') {
      current += c;
      continue;
    }
    // Only a value whose data does not start with a quote is continued, so a key line or quoted
    // text ending in a backslash stays one line. The joined text stays in current, and the next
    // line is appended to it.
    if (!current.empty() && current.back() == '\\' && current.find('=') != std::string::npos &&
        current[current.find('=') + 1] != '"') {
      current.pop_back();  // a hex list goes on in the next line
      continue;
    }
    lines.push_back(current);
    current.clear();
  }
  return lines;
}

std::string trimmed(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  std::size_t e = s.find_last_not_of(" \t");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

}  // namespace

bool apply_reg_file(const std::string& file_bytes, Registry& registry, RegView view) {
  std::vector<std::string> lines = lines_of(file_bytes);
  std::size_t i = 0;
  while (i < lines.size() && trimmed(lines[i]).empty()) ++i;
  if (i == lines.size()) return false;
  const std::string header = trimmed(lines[i]);
  if (header != "REGEDIT4" && header != "Windows Registry Editor Version 5.00") return false;
  // Empty until a bracketed line names a key; a value line before that is rejected.
  std::optional<Target> key;
  for (++i; i < lines.size(); ++i) {
    const std::string line = trimmed(lines[i]);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']') return false;
      std::string path = line.substr(1, line.size() - 2);
      bool remove = !path.empty() && path[0] == '-';
      key = parse_key(remove ? path.substr(1) : path);
      if (!key) return false;
      if (remove) {
        registry.delete_key(key->root, key->key, view);
        // After a removal such as [-HKCU\A] no key is selected, so a value line needs a new
        // bracketed line first.
        key.reset();
      } else {
        registry.create_key(key->root, key->key, view);
      }
      continue;
    }
    if (!key) return false;
    std::string name;
    std::size_t pos = 0;
    if (line[0] == '@') {
      // "@" stands for the default value of the key, whose name is left empty.
      pos = 1;
    } else {
      auto n = quoted(line, pos);
      if (!n) return false;
      name = *n;
    }
    if (pos >= line.size() || line[pos] != '=') return false;
    auto value = parse_data(trimmed(line.substr(pos + 1)));
    if (!value) return false;
    // This is how parse_data reports "-". Checking the data as well keeps a value of type none
    // that carries bytes from being deleted.
    if (value->type == RegType::none && value->data.empty()) {
      registry.delete_value(key->root, key->key, name, view);
    } else {
      registry.write_value(key->root, key->key, name, *value, view);
    }
  }
  return true;
}

}  // namespace jev::platform::fake
