// data.ini access and the typed conversions of configuration values.
#include "config/config_value.h"

#include <limits>

#include "common/text_rules.h"
#include "config/config_texts.h"
#include "config/ini_line.h"

namespace jev::config {

// Nothing is cached: each call loads and parses the whole file, so five settings cost five reads,
// and a change on disk shows at the next call.
std::string read_config_value(platform::FileSystem& files, const std::string& config_dir,
                              std::string_view key) {
  if (config_dir.empty()) return {};
  // The parts are joined without a separator, so config_dir has to end with a backslash.
  const IniFile ini = IniFile::load(files, config_dir + std::string(k_data_ini_file));
  return ini.value(k_main_section, key);
}

// For "-12ab" the value goes 0, -1, -12 and stops at 'a'. A blank after the sign stops it at once,
// so "- 5" gives 0.
std::int64_t text_to_int64(std::string_view text) {
  text = trim_ini_blanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Accumulate as a negative number: its range holds the most negative value too.
  constexpr std::int64_t k_min = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    const int digit = c - '0';
    // Division rounds toward zero, which makes this the exact limit. At -922337203685477580 a
    // digit 8 still fits and gives the minimum; a digit 9 saturates.
    if (value < (k_min + digit) / 10) {
      value = k_min;
      break;
    }
    value = value * 10 - digit;
  }
  if (negative) return value;
  // The minimum has no positive counterpart, so negating it would overflow.
  return value == k_min ? std::numeric_limits<std::int64_t>::max() : -value;
}

int text_to_int(std::string_view text) {
  const std::int64_t value = text_to_int64(text);
  // A plain cast would wrap: 4294967297 would become 1 instead of 2147483647.
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// The number is not padded, so item 10 follows item 9 without leading zeros, unlike volume_suffix.
std::string numbered_key(std::string_view key, int index) {
  return std::string(key) + std::to_string(index);
}

bool read_ini_bool(const IniFile& ini, std::string_view section, std::string_view key) {
  return common::is_true_text(ini.value(section, key));
}

int read_ini_int(const IniFile& ini, std::string_view section, std::string_view key) {
  return text_to_int(ini.value(section, key));
}

std::int64_t read_ini_int64(const IniFile& ini, std::string_view section, std::string_view key) {
  return text_to_int64(ini.value(section, key));
}

std::string read_ini_item(const IniFile& ini, std::string_view section, std::string_view key,
                          int index) {
  return ini.value(section, numbered_key(key, index));
}

}  // namespace jev::config
