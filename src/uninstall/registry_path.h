// Registry paths as the package and the uninstaller write them: a root name
// ("HKEY_CURRENT_USER", ...) followed by the key path and, for a value, "\" and its name. The
// five roots are passed around as an index 1..5; these helpers turn paths into root, key and
// value name and the index into the platform's root.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace jev::uninstall {

inline constexpr int k_root_classes_root = 1;
inline constexpr int k_root_current_config = 2;
inline constexpr int k_root_current_user = 3;
inline constexpr int k_root_local_machine = 4;
inline constexpr int k_root_users = 5;
// parse_registry_path's result for a path that starts with none of the root names.
inline constexpr int k_no_root = -1;

// The platform root of index 1..5; nullopt for any other index.
std::optional<platform::RegRoot> registry_root_handle(int index);

// Cuts the value name off `path`. A path ending in "\" names a key: `is_key` becomes true and
// the name is empty. Otherwise, unless `is_key` was already true, the name is the text after
// the last "\" and `path` keeps the text before it; a path without "\" stays whole and names
// no value.
std::string split_registry_path(std::string& path, bool& is_key);

// The root index of `path` (the first root name, in index order, that the path starts with,
// case-sensitive; k_no_root when none) and, in `subkey`, everything after the path's first
// "\". With `adjust`, the subkey gets one trailing "\" when `value_name` is empty and loses one
// when `value_name` is not.
int parse_registry_path(const std::string& path, const std::string& value_name, bool adjust,
                        std::string& subkey);

}  // namespace jev::uninstall
