// The removal half of the uninstall: the main program's taskbar pin, the product's desktop and
// Quick Launch links, the uninstall key, the recorded shortcuts and Start-menu folders, the
// flagged registry entries, every recorded file and the directories left empty, then the
// completion view. Every removal is attempted and fails quietly; whatever was recorded, existed
// and stayed is listed in state.uninstall_left_over. Paths the guards of removal_guard.h refuse
// are never touched.
#pragma once

#include <string>
#include <string_view>

#include "config/state.h"
#include "platform/platform.h"
#include "uninstall/uninstall_context.h"

namespace jev::uninstall {

// Where a registry entry was written.
enum class EntryView {
  default_view,  // the process's own view: the 32-bit one for the 32-bit program on 64-bit Windows
  view_64,  // the 64-bit view, reached inside the 64-bit scope (the only view on 32-bit Windows)
  both,     // not known: looked for in both views
};

// The view of a registry line's view text: "64" is the 64-bit view, anything else the default.
EntryView entry_view_of(std::string_view text);

// Deletes one registry item below root index 1..5 in `view`. `path` is a key path, optionally
// followed by "\" and a value name: the value named by its last component goes from the parent
// key, and the key named by the whole path goes unless it has subkeys. A last component equal to
// the empty placeholder names the default value of the key before it, and only that value goes.
// True when nothing of the item stays (what was not there counts as gone); false when something
// stays, the root index is unknown, the path names a root, or the 64-bit scope cannot be entered.
bool delete_registry_item(platform::Platform& platform, int root, const std::string& path,
                          EntryView view);

// Fills state.uninstall_shortcut_files from the settings file uninst.ini in the work directory
// (uninstall argument 2): the values of 快捷方式1 .. 快捷方式n split at ",". A missing file,
// count or key gives no file.
void read_uninstall_shortcut_files(config::State& state, platform::FileSystem& files);

// Runs the removal once, after the uninstall commands, and leaves the completion view up.
void remove_installed_items(UninstallContext& context);

}  // namespace jev::uninstall
