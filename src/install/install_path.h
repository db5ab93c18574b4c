// The choice of the install directory: the rules of section ml that a directory must meet, the
// browse button of the custom-install page and the required/free space label.
#pragma once

#include <string>

#include "install/install_context.h"

namespace jev::install {

// True when two bytes in a row both lie in 0x81..0xFE (a double-byte character).
bool has_double_byte_text(const std::string& text);

// True for a full path: a drive letter and a colon, alone (a drive root as the folder dialog
// gives it) or followed by a backslash, or a network path starting with two backslashes.
bool is_absolute_path(const std::string& path);

// The rules of section ml for `path`: it must be a full path (is_absolute_path); no Chinese
// characters when item 1 is "真"; an existing entry NAME inside the path when item 2 is
// "真,NAME". On false the user has seen why, except in a background install, which shows no
// message box.
bool check_path_rules(InstallContext& context, const std::string& path);

// Whether `path` may receive an installation: no "." or ".." step; not a folder the system
// names (profile, documents, Windows, Program Files, the temporary folder...) or one above it
// (drive and share roots and folders below system folders are fine); and, with an uninstaller
// configured, no uninst.dat of another product in it, nor one whose product cannot be read
// (the same product's is an upgrade). Messages as check_path_rules ("选择的路径有误，请重新选择"
// for the folders, a message naming the other product).
bool check_install_location(InstallContext& context, const std::string& path);

// Both checks on one path, as the install button applies them ("选择的路径有误，请重新选择" for a
// path that is not a full one).
bool check_install_path(InstallContext& context, const std::string& path);

// The folder dialog; empty when cancelled.
std::string browse_for_folder(InstallContext& context, const std::string& title);

// Click handler of the browse button: the rules of section ml apply to the picked folder, the
// location check to the folder the files would go to (with the configured sub-folder added).
void on_browse_clicked(InstallContext& context);

// Puts "所需空间: X；可用空间: Y" on the space label for the drive of install_path (only when
// show_disk_space is set; otherwise the label is left alone).
void update_disk_space_label(InstallContext& context);

}  // namespace jev::install
