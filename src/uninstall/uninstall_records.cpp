// The recorded items of the uninstall settings, relocated to where the installation is now.
#include "uninstall/uninstall_records.h"

#include <algorithm>

#include "common/gbk_text.h"
#include "common/keyed_record.h"
#include "common/split_text.h"
#include "config/action_records.h"
#include "config/config_value.h"
#include "config/ini_file.h"
#include "uninstall/removal_guard.h"
#include "uninstall/uninstall_settings.h"

namespace jev::uninstall {
namespace {

constexpr std::string_view k_line_break = "\r\n";

config::Texts lines_of_record(const std::string& settings, std::string_view key) {
  return common::split_text(common::get_record_value(settings, key), k_line_break);
}

// `path` without the "\\?\" (or "\\?\UNC\") prefix that comparable_path drops as well.
std::string without_long_prefix(const std::string& path) {
  const std::string lower = common::ascii_lower(path.substr(0, 8));
  if (lower.starts_with("\\\\?\\unc\\")) return "\\\\" + path.substr(8);
  if (lower.starts_with("\\\\?\\") || lower.starts_with("\\\\.\\")) return path.substr(4);
  return path;
}

std::string parent_of(const std::string& path) {
  std::size_t cut = std::string::npos;
  for (std::size_t at = 0; at < path.size(); at += common::char_length_at(path, at)) {
    if (path[at] == '\\' || path[at] == '/') cut = at;
  }
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

void add_once(config::Texts& list, const std::string& path) {
  const bool known = std::any_of(list.begin(), list.end(),
                                 [&](const std::string& other) { return same_path(other, path); });
  if (!known) list.push_back(path);
}

// Settings of an earlier version name no folder: the ones the recorded files lie in below the
// install directory and the install directory itself are taken as made by the installation,
// and the product's group in the Start menu when a recorded link lies in it. A folder of the
// user's that holds no recorded file is never among them.
config::Texts derived_directories(const config::State& state, const std::string& install_dir,
                                  const std::string& programs_folder) {
  config::Texts folders;
  if (!is_usable_path(install_dir + "\\")) return folders;
  for (const std::string& path : state.uninstall_paths) {
    for (std::string dir = parent_of(path); is_inside(dir, install_dir); dir = parent_of(dir)) {
      add_once(folders, dir);
    }
  }
  add_once(folders, install_dir);
  if (!is_plain_name(state.product_name) || !is_usable_path(programs_folder)) return folders;
  const std::string group = programs_folder + "\\" + state.product_name;
  for (const std::string& link : state.uninstall_shortcut_files) {
    if (same_path(parent_of(link), group)) add_once(folders, group);
  }
  return folders;
}

}  // namespace

config::Texts recorded_shortcut_files(const config::IniFile& ini) {
  config::Texts files;
  const int count = std::clamp(config::read_ini_int(ini, k_section_uninstall, k_key_shortcut_count),
                               0, config::k_max_record_count);
  for (int n = 1; n <= count; ++n) {
    const std::string value =
        ini.value(k_section_uninstall, config::numbered_key(k_key_shortcut_prefix, n));
    for (std::string& file : common::split_text(value, ",")) files.push_back(std::move(file));
  }
  return files;
}

config::Texts recorded_shortcut_files(std::string_view settings) {
  return recorded_shortcut_files(config::IniFile::parse(settings));
}

std::string relocated_path(const std::string& path, const std::string& recorded_dir,
                           const std::string& actual_dir) {
  const std::string from = comparable_path(recorded_dir);
  const std::string to = without_trailing_backslashes(actual_dir);
  if (from.empty() || !is_usable_path(to + "\\") || same_path(from, to)) return path;
  if (same_path(path, from)) return to;
  if (!is_inside(path, from)) return path;
  return to + "\\" + without_long_prefix(path).substr(from.size() + 1);
}

void read_uninstall_records(config::State& state, const std::string& programs_folder) {
  const std::string& settings = state.uninstall_settings;
  const config::IniFile ini = config::IniFile::parse(settings);
  const std::string recorded_dir = ini.value(k_section_uninstall, k_key_install_path);
  const std::string install_dir =
      without_trailing_backslashes(state.uninstall_args.empty() ? "" : state.uninstall_args[0]);
  const auto relocate = [&](config::Texts list) {
    for (std::string& path : list) path = relocated_path(path, recorded_dir, install_dir);
    return list;
  };
  state.uninstall_paths = relocate(lines_of_record(settings, k_record_paths));
  state.uninstall_shortcut_files = relocate(recorded_shortcut_files(ini));
  state.uninstall_registry_items =
      common::split_text(common::get_record(settings, k_record_registry), k_line_break);
  const std::size_t items = state.uninstall_registry_items.size();
  state.uninstall_registry_views = lines_of_record(settings, k_record_registry_views);
  state.uninstall_registry_views.resize(items);
  state.uninstall_registry_kinds = lines_of_record(settings, k_record_registry_kinds);
  state.uninstall_registry_kinds.resize(items);
  if (common::get_record(settings, k_record_directories).empty()) {
    state.uninstall_directories = derived_directories(state, install_dir, programs_folder);
  } else {
    state.uninstall_directories = relocate(lines_of_record(settings, k_record_directories));
  }
}

}  // namespace jev::uninstall
