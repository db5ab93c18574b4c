// The removal half of the uninstall: the main program's taskbar pin, the product's desktop and
// Quick Launch links, the recorded shortcuts, the flagged registry values (and the keys the
// installation made, once empty), every recorded file, the recorded folders left empty, and at
// last the uninstall key and uninst.dat, then the completion view. Every removal is attempted;
// whatever was recorded, existed and stayed is listed in state.uninstall_left_over, and then
// the uninstall key, uninst.dat and uninst.exe stay as well, so that a later run removes the
// rest. Paths the guard of removal_guard.h refuses are never touched.
#pragma once

#include "config/state.h"
#include "platform/platform.h"
#include "uninstall/registry_removal.h"
#include "uninstall/uninstall_context.h"

namespace jev::uninstall {

// Runs the removal once, after the uninstall commands, and leaves the completion view up. When
// none of the recorded files of the product is where the settings say, nothing is removed at
// all and state.uninstall_nothing_found is set.
void remove_installed_items(UninstallContext& context);

// What only the program's end may remove, once the launcher has ended: its file uninst.exe and
// the recorded folders it kept from being empty (the install directory). Only after an
// uninstall that removed everything it recorded.
void remove_after_launcher(UninstallContext& context);

}  // namespace jev::uninstall
