// Reading settings of data.ini and the typed conversions every configuration reader uses:
// bool ("真" only), int and int64 (leading number, else 0) and numbered keys (key name followed
// by the item number in decimal).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/ini_file.h"
#include "platform/platform.h"

namespace jev::config {

// Key `key` of section "木鱼软件安装配置" of config_dir + "data.ini". An empty `config_dir`
// (no configuration was found) reads every value as empty: nothing is ever read relative to
// the current directory.
std::string read_config_value(platform::FileSystem& files, const std::string& config_dir,
                              std::string_view key);

// The number at the start of `text` after optional blanks and one sign, in decimal; 0 when
// there is none. Values beyond the type's range saturate at its limit.
std::int64_t text_to_int64(std::string_view text);
int text_to_int(std::string_view text);

// `key` followed by `index` in decimal: numbered_key("标题", 2) is "标题2".
std::string numbered_key(std::string_view key, int index);

// Typed reads of one INI value.
bool read_ini_bool(const IniFile& ini, std::string_view section, std::string_view key);
int read_ini_int(const IniFile& ini, std::string_view section, std::string_view key);
std::int64_t read_ini_int64(const IniFile& ini, std::string_view section, std::string_view key);
// Item `index` of a numbered key group.
std::string read_ini_item(const IniFile& ini, std::string_view section, std::string_view key,
                          int index);

}  // namespace jev::config
