// The private-profile reader over bytes in memory.
#include "config/ini_file.h"

#include <unordered_set>

#include "common/gbk_text.h"
#include "config/ini_file_io.h"
#include "config/ini_line.h"

namespace jev::config {
namespace {

// The value as a read returns it: matching outer quotes removed, then cut to the limit
// without leaving half a double-byte character.
std::string finish_value(std::string_view stored) {
  // The size test keeps a lone quote from counting as both ends. Only one pair goes, and blanks
  // inside it survive because trimming came earlier.
  if (stored.size() >= 2 && (stored.front() == '"' || stored.front() == '\'') &&
      stored.back() == stored.front()) {
    stored = stored.substr(1, stored.size() - 2);
  }
  // The quotes are gone by now and do not count toward the limit. A double-byte character across
  // the limit is dropped whole, leaving 10,238 bytes.
  return std::string(common::cut_at_char_boundary(stored, k_ini_value_limit));
}

}  // namespace

// Each header opens a new Section even when its name was seen before. Repeated sections are stored
// separately, not merged.
IniFile IniFile::parse(std::string_view bytes) {
  IniFile ini;
  Section* current = nullptr;
  std::size_t line_start = 0;
  while (line_start < bytes.size()) {
    std::size_t line_end = bytes.find('\n', line_start);
    // The last line may lack a line break; line_start then moves past the end and the loop stops.
    if (line_end == std::string_view::npos) line_end = bytes.size();
    const IniLine line = classify_ini_line(bytes.substr(line_start, line_end - line_start));
    line_start = line_end + 1;
    if (line.kind == IniLineKind::section) {
      ini.sections_.push_back(Section{std::string(line.name), {}});
      // push_back may move the sections in memory, so the pointer is taken anew after each one.
      current = &ini.sections_.back();
    } else if (line.kind == IniLineKind::entry && current != nullptr) {
      // Copies are needed because the line's views point into the caller's bytes.
      current->entries.push_back(Entry{std::string(line.name), std::string(line.value)});
    }
  }
  return ini;
}

IniFile IniFile::load(platform::FileSystem& files, const std::string& path) {
  const std::optional<std::string> bytes = read_ini_file_bytes(files, path);
  return bytes ? parse(*bytes) : IniFile();
}

// The first match wins. A key that stands only in a second section of the same name is therefore
// never found.
const IniFile::Section* IniFile::find_section(std::string_view name) const {
  for (const Section& section : sections_) {
    if (common::equals_ascii_nocase(section.name, name)) return &section;
  }
  return nullptr;
}

// With "a=1" and then "a=2" in a section, the first entry is returned, so value() gives "1".
const IniFile::Entry* IniFile::find_entry(std::string_view section, std::string_view key) const {
  const Section* found = find_section(section);
  if (found == nullptr) return nullptr;
  for (const Entry& entry : found->entries) {
    if (common::equals_ascii_nocase(entry.key, key)) return &entry;
  }
  return nullptr;
}

std::string IniFile::value(std::string_view section, std::string_view key) const {
  const Entry* entry = find_entry(section, key);
  return entry == nullptr ? std::string() : finish_value(entry->value);
}

// Tells "key=" from a missing key, which value() cannot, as both read as empty.
bool IniFile::has_key(std::string_view section, std::string_view key) const {
  return find_entry(section, key) != nullptr;
}

std::vector<std::string> IniFile::section_names() const {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  for (const Section& section : sections_) {
    // The lower-case form serves only to spot repeats, so "[Run]" and "[RUN]" give "Run" once.
    // Sections with an empty name are left out.
    if (section.name.empty() || !seen.insert(common::ascii_lower(section.name)).second) continue;
    names.push_back(section.name);
  }
  return names;
}

std::vector<std::string> IniFile::key_names(std::string_view section) const {
  std::vector<std::string> names;
  const Section* found = find_section(section);
  if (found == nullptr) return names;
  // Unlike section_names, this keeps repeated and empty names.
  for (const Entry& entry : found->entries) names.push_back(entry.key);
  return names;
}

}  // namespace jev::config
