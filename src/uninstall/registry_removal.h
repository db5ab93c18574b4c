// Deletion of the registry items the uninstall removes, each in the view it was written in: a
// value alone, or a key that holds no subkey (and, for a key the installation made, no value
// either). A key is never deleted because a value of the same name was flagged.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace jev::uninstall {

// Where a registry entry was written.
enum class EntryView {
  default_view,  // the process's own view: the 32-bit one for the 32-bit program on 64-bit Windows
  view_64,  // the 64-bit view, reached inside the 64-bit scope (the only view on 32-bit Windows)
  both,     // not known: looked for in both views
};

// The view of a registry line's view text: "64" is the 64-bit view, anything else the default.
EntryView entry_view_of(std::string_view text);

// Deletes the registry value that `path` names below root index 1..5 in `view`: its last
// component from the key before it (a last component equal to the empty placeholder names the
// key's default value; a trailing "\" makes the last key name the value name). Never a key.
// True when the value is gone (one that was not there counts as gone); false when it stays,
// the root index is unknown, the path names a root, or the 64-bit scope cannot be entered.
bool delete_registry_item(platform::Platform& platform, int root, const std::string& path,
                          EntryView view);

// The key whose value `path` names (as delete_registry_item reads it); empty when the path
// names a root or a value of a root.
std::string registry_item_key(const std::string& path);

// Deletes the key `key` below root index 1..5 in `view` unless it has subkeys, and with
// `only_when_empty` also unless it holds a value. True when no such key stays.
bool delete_registry_key(platform::Platform& platform, int root, const std::string& key,
                         EntryView view, bool only_when_empty);

}  // namespace jev::uninstall
