// The shortcut step of the install: the links that the configuration's shortcut records name,
// placed in their listed folders as far as the desktop, start-menu and quick-launch boxes of
// the custom-install page allow, and the main program pinned to the taskbar when asked for.
// Links are written through the platform's shell-link writer.
#pragma once

#include <optional>
#include <string>

#include "install/install_context.h"
#include "platform/platform.h"

namespace jev::install {

// The target name that stands for the generated uninstaller.
inline constexpr char k_uninstaller_target[] = "%Uninst.exe%";
inline constexpr char k_uninstaller_file[] = "uninst.exe";

// Writes one link: ".lnk" is appended unless `link` contains it (any letter case), an existing
// file of that name is replaced, the working directory is the target's folder with a trailing
// backslash. `icon` is "path" or "path,index" (an empty text: the target's own icon); without
// `icon` the target's first icon. `window_style` is the shell's window style (0 when not
// given). False when the target has no folder part or the link could not be saved; a link
// that fails leaves no file.
bool create_shell_link(platform::Platform& platform, std::string link, const std::string& target,
                       const std::string& arguments, const std::optional<std::string>& icon,
                       std::optional<int> window_style, const std::string& description);

// The install step. Rewrites each record's locations (full-width commas turned into
// separators) and the uninstaller target ("uninst.exe"), as the uninstaller data stores them.
// With context.journal set, the folders it makes and the links it writes (and any link they
// replace) are recorded there; a program group removed again because it stayed empty is not.
void create_shortcuts(InstallContext& context);

}  // namespace jev::install
