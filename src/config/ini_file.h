// Reading INI files by the system's private-profile rules: section and key names match without
// regard to ASCII letter case, blanks around names and values are ignored, values are cut to
// 10,239 bytes, and whatever is missing (file, section, key) reads as the empty text. Works on
// bytes held in memory; load() reads a file through the platform first. Texts stay GBK.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace jev::config {

// Longest value a read gives, in bytes (the reading buffer of 10,240 bytes less its zero).
inline constexpr std::size_t k_ini_value_limit = 10239;

class IniFile {
 public:
  // An empty file: every value reads as empty.
  IniFile() = default;

  // Parses INI text (CRLF or LF line ends). Never fails: lines that are neither a section
  // header nor inside a section are ignored.
  static IniFile parse(std::string_view bytes);

  // Reads and parses a file; a missing or unreadable file, or an empty path, gives an empty
  // IniFile.
  static IniFile load(platform::FileSystem& files, const std::string& path);

  // The value of the first `key` in the first section named `section`; empty when missing.
  // A value enclosed in matching single or double quotes loses them, as the system does.
  std::string value(std::string_view section, std::string_view key) const;

  // True when the section holds the key (its value may be empty).
  bool has_key(std::string_view section, std::string_view key) const;

  // Section names in file order, each name once (the spelling of its first occurrence).
  std::vector<std::string> section_names() const;

  // Key names of the first section named `section`, in file order.
  std::vector<std::string> key_names(std::string_view section) const;

 private:
  struct Entry {
    std::string key;
    std::string value;  // as written, blanks trimmed, not yet unquoted or cut
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };

  const Section* find_section(std::string_view name) const;
  const Entry* find_entry(std::string_view section, std::string_view key) const;

  std::vector<Section> sections_;
};

}  // namespace jev::config
