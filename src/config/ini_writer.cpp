// The private-profile writer over bytes in memory.
#include "config/ini_writer.h"

#include "common/gbk_text.h"
#include "config/ini_file_io.h"
#include "config/ini_line.h"

namespace jev::config {
namespace {

constexpr std::string_view k_line_end = "\r\n";

// Where the writer changes the file: the first header of the section, the end of the last
// non-blank line inside it, and the key's own line when it is there.
struct SectionPlace {
  bool found = false;
  std::size_t last_line_end = 0;  // just after the '\n' (or at the end of the bytes)
  bool last_line_has_break = true;
  bool key_found = false;
  std::size_t key_start = 0;  // start of the key's line
  std::size_t key_end = 0;    // before its '\r\n' or '\n'
  std::string_view key_name;  // spelling in the file
};

std::string_view first_line(std::string_view text) {
  const std::size_t cut = text.find_first_of("\r\n");
  return cut == std::string_view::npos ? text : text.substr(0, cut);
}

SectionPlace find_place(std::string_view bytes, std::string_view section, std::string_view key) {
  SectionPlace place;
  bool inside = false;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    const bool has_break = end != std::string_view::npos;
    if (!has_break) end = bytes.size();
    const std::string_view raw = bytes.substr(start, end - start);
    const IniLine line = classify_ini_line(raw);
    if (line.kind == IniLineKind::section) {
      if (inside) break;  // the section ended; later ones of the same name are not used
      inside = common::equals_ascii_nocase(line.name, section);
      place.found = inside;
    }
    if (inside && line.kind != IniLineKind::blank) {
      place.last_line_end = has_break ? end + 1 : end;
      place.last_line_has_break = has_break;
      if (line.kind == IniLineKind::entry && !place.key_found &&
          common::equals_ascii_nocase(line.name, key)) {
        place.key_found = true;
        place.key_start = start;
        place.key_end = (!raw.empty() && raw.back() == '\r') ? end - 1 : end;
        place.key_name = line.name;
      }
    }
    start = end + 1;
  }
  return place;
}

}  // namespace

std::optional<std::string> ini_set_value(std::string_view bytes, std::string_view section,
                                         std::string_view key, std::string_view value) {
  if (first_line(section) != section || first_line(key) != key) return std::nullopt;
  value = first_line(value);
  const SectionPlace place = find_place(bytes, section, key);
  std::string out;
  if (place.key_found) {
    out.append(bytes.substr(0, place.key_start));
    out.append(place.key_name).append("=").append(value);
    out.append(bytes.substr(place.key_end));
    return out;
  }
  const std::string entry = std::string(key) + "=" + std::string(value) + std::string(k_line_end);
  if (place.found) {
    out.append(bytes.substr(0, place.last_line_end));
    if (!place.last_line_has_break) out.append(k_line_end);
    out.append(entry);
    out.append(bytes.substr(place.last_line_end));
    return out;
  }
  out.append(bytes);
  if (!out.empty() && out.back() != '\n') out.append(k_line_end);
  out.append("[").append(section).append("]").append(k_line_end).append(entry);
  return out;
}

bool write_ini_value(platform::FileSystem& files, const std::string& path, std::string_view section,
                     std::string_view key, std::string_view value) {
  std::string bytes;
  if (files.exists(path)) {
    std::optional<std::string> existing = read_ini_file_bytes(files, path);
    if (!existing) return false;
    bytes = std::move(*existing);
  }
  const std::optional<std::string> updated = ini_set_value(bytes, section, key, value);
  return updated && write_ini_file_bytes(files, path, *updated);
}

}  // namespace jev::config
