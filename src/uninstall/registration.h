// The install's registry work: the package's own registry items (values, or .reg files
// imported one at a time) with the list of entries the uninstaller deletes again, and the
// program's entry in the list of installed programs (the uninstall key). Registry failures are
// silent: the install goes on, and an item that cannot be written is simply missing. Values
// written through a journal can be undone by a failed installation.
#pragma once

#include <string>
#include <string_view>

#include "config/state.h"
#include "platform/platform.h"
#include "uninstall/registry_journal.h"

namespace jev::uninstall {

// Under HKEY_LOCAL_MACHINE, followed by the product name.
inline constexpr char k_uninstall_key[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// The temporary file a "file" item is imported from (in the temporary folder).
inline constexpr char k_reg_import_file[] = "JEV.reg";

// Writes one value under root index 1..5 (registry_path.h), creating the key. The stored bytes
// are `data` plus one zero byte (REG_SZ gets its terminator, REG_BINARY one byte more); a
// REG_DWORD stores the number its text starts with. `view` "64" writes in the 64-bit view on
// 64-bit Windows, inside the 64-bit scope (nothing is written when that cannot be entered).
// True when the value was set. With a `journal`, the value's earlier state is recorded there
// first; `created_key`, when given, says whether the write made the key.
bool write_registry_value(platform::Platform& platform, int root, const std::string& key_path,
                          const std::string& value_name, std::string_view data,
                          platform::RegType type, const std::string& view,
                          RegistryJournal* journal = nullptr, bool* created_key = nullptr);

// `full_path` is the key path, "\" and the value name (split_registry_path).
bool write_registry_value_by_path(platform::Platform& platform, int root,
                                  const std::string& full_path, std::string_view data,
                                  platform::RegType type, const std::string& view,
                                  RegistryJournal* journal = nullptr);

// One configured item: `path` starts with a root name; a `name` equal to the empty
// placeholder stands for the key's default value. False (nothing written) when the path names
// no root.
bool apply_registry_item(platform::Platform& platform, const std::string& path,
                         const std::string& name, std::string_view data, platform::RegType type,
                         const std::string& view, RegistryJournal* journal = nullptr,
                         bool* created_key = nullptr);

// "QFT(%InstallPath%)" becomes the install path with every backslash doubled (as a .reg file
// writes it), then every other "%InstallPath%" the install path as it is.
std::string substitute_install_path(std::string_view data, const std::string& install_path);

// The registry items of the install: rewrites state.registry_data with the substitutions,
// writes every item (through `journal` when given) and, when an uninstaller is generated, sets
// state.registry_removal_list with, line for line, state.registry_removal_views ("64" for an
// item configured for the 64-bit view, REGws "64", else empty) and state.registry_removal_kinds
// ("key" when writing the item made its key, else empty). A .reg file's import is not recorded
// in the journal: what it changes is the import's own business.
void write_registry_items(config::State& state, platform::Platform& platform,
                          RegistryJournal* journal = nullptr);

// The program's entry in the list of installed programs, written only when an uninstaller is
// generated (and it exists by then) and the product has a name; through `journal` when given.
void write_uninstall_entry(const config::State& state, platform::Platform& platform,
                           RegistryJournal* journal = nullptr);

}  // namespace jev::uninstall
