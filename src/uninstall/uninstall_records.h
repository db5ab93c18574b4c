// What the installation recorded for its uninstaller, read once from the settings that start-up
// took out of uninst.dat: the files, the folders it created, the shortcut files and the
// registry items with their views and kinds. Recorded paths below the recorded install
// directory are taken relative to the directory the uninstaller was started for, so that a
// renamed or moved installation is removed where it is.
#pragma once

#include <string>
#include <string_view>

#include "config/ini_file.h"
#include "config/state.h"

namespace jev::uninstall {

// `path` with `recorded_dir` at its start replaced by `actual_dir` (compared as Windows compares
// paths); unchanged when it does not lie in `recorded_dir` or is that directory's own path
// in another form. A drive given as "D:" is its root.
std::string relocated_path(const std::string& path, const std::string& recorded_dir,
                           const std::string& actual_dir);

// The link files of the settings: the values of 快捷方式1 .. 快捷方式n (n = 快捷方式个数), each
// split at ",". A missing count or key gives no file.
config::Texts recorded_shortcut_files(std::string_view settings);
config::Texts recorded_shortcut_files(const config::IniFile& ini);

// Fills uninstall_paths, uninstall_directories, uninstall_shortcut_files,
// uninstall_registry_items, uninstall_registry_views and uninstall_registry_kinds from
// state.uninstall_settings. Settings of an earlier version that lack the folder record give
// the folders the recorded files lie in below the install directory, the install directory
// itself and the product's Start-menu group when a recorded link lies in it; settings without
// kinds give value items only.
void read_uninstall_records(config::State& state, const std::string& programs_folder);

}  // namespace jev::uninstall
