// Variables of the configuration: every variable that variable.ini names is replaced by its
// value in data.ini, the registry items, the plug-in list, the interface texts and the
// exception list, and the results are written back to the configuration directory. Values are
// configured or built in (system folders, product data, an earlier install location); resource
// placeholders stand for raw blocks of var_data.ini. %InstallPath%, %AC% and %ET% stay as they
// are for the install and uninstall steps to resolve.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/state.h"
#include "platform/platform.h"

namespace jev::config {

// The longest user name taken, in bytes.
inline constexpr std::size_t k_max_user_name = 255;

// The value of a built-in variable, computed from the system, the registry and config_dir's
// data.ini as stored; nullopt when `name` is not built in (names compare exactly).
std::optional<std::string> builtin_variable_value(std::string_view name, const State& state,
                                                  platform::Platform& platform);

// True when `value` is a resource placeholder: it begins with "#资源数据_".
bool is_resource_placeholder(std::string_view value);

// The block of a placeholder in var_data.ini: its keyed record, the empty placeholder 01 02 03
// read as empty; empty when the record is missing.
std::string resource_block(std::string_view var_data, std::string_view placeholder);

// Replaces every occurrence of every placeholder by its block (placeholders[i] by blocks[i]),
// scanning once from left to right, so inserted blocks are never searched again. Where two
// placeholders match at the same place, the longer one is taken.
std::string replace_placeholders(std::string_view buffer,
                                 const std::vector<std::string>& placeholders,
                                 const std::vector<std::string>& blocks);

// The substitution of one variable in the registry items: "QFT(" name ")" becomes the value
// with doubled backslashes when that differs from the value, then the name becomes the value.
std::string substitute_registry_items(std::string_view registry_items, std::string_view name,
                                      std::string_view value);

// Expands the variables of config_dir + "variable.ini" and rewrites data.ini, JEVDLL_s.ini,
// GUItext.ini and Except.ini (the last two decrypted) in config_dir; fills registry_data and
// uninstaller_data. Without variables (or without config_dir) nothing is read or written.
// Missing files read as empty; nothing is reported.
void expand_variables(State& state, platform::Platform& platform);

}  // namespace jev::config
