// Small shell and directory services shared by shortcut creation and the removal of installed
// items: the Windows version as a number and a name, the taskbar pin and unpin verbs, the
// Quick Launch folder, subdirectory listings and the emptiness test of a directory. Built over
// the platform seam, so the fake backend models all of them.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace jev::uninstall {

// Captions of the taskbar verbs: strings of the system's shell library.
inline constexpr int k_pin_verb_string = 5386;
inline constexpr int k_unpin_verb_string = 5387;

// The name of the running Windows ("Windows 7", ..., or "未知操作系统") and, in `version`,
// major + minor / 10.
std::string get_windows_version(platform::System& system, double& version);

// Runs the taskbar pin verb (`pin`) or unpin verb of `file` in `folder`. Nothing happens when
// the system has no such verb or the file is not there.
void invoke_taskbar_verb(platform::Shell& shell, const std::string& folder, const std::string& file,
                         bool pin);

// The user's Quick Launch folder, without trailing backslash: the layout of Windows Vista and
// later when that folder exists, the older layout otherwise (unchecked).
std::string quick_launch_dir(platform::System& system, platform::FileSystem& files);

// Full paths (no trailing backslash) of the subdirectories of `directory`, in listing order;
// when `recursive`, each one's own subdirectories come before it (a junction or link is listed
// but not entered). A path without a drive colon or a directory that cannot be listed gives
// none.
std::vector<std::string> list_subdirectories(platform::FileSystem& files,
                                             const std::string& directory, bool recursive);

// True when `directory` holds no file and no subdirectory (hidden ones count); a missing
// directory counts as empty.
bool is_directory_empty(platform::FileSystem& files, const std::string& directory);

}  // namespace jev::uninstall
