// The uninstaller an install leaves in its install directory:
//   uninst.exe  the launcher, written byte for byte from the program's resource UNINST_DAT/100;
//   uninst.dat  0x7B, this program's image (its file up to the tag section), then the sections
//               uninst_dat (plug-in and variable files), uninst_ini (the uninstall settings as
//               INI text plus the recorded files, folders and registry lines) and skin, and
//               last the tag "jev-2", which starts the image in uninstall mode.
#pragma once

#include <string>
#include <string_view>

#include "config/state.h"
#include "uninstall/uninstall_context.h"

namespace jev::uninstall {

// The launcher resource.
inline constexpr char k_launcher_resource_type[] = "UNINST_DAT";
inline constexpr int k_launcher_resource_id = 100;

// The uninstall settings as INI text, written into an empty text in this order: section
// 软件卸载配置 (product name, version, main program, install directory, number of all
// shortcut records, uninstall mode, the view of the uninstall key), 安装包命令行 (the three
// switches), 卸载时运行命令 (count and the four keys of each command), then 快捷方式N in
// 软件卸载配置 for each record marked for the uninstall.
std::string uninstall_settings_text(const config::State& state);

// The link files of one shortcut record, each followed by ",": per listed folder (the
// locations as the shortcut step left them, split at ","), the normalised folder, "\" and the
// link name as the shortcut step named the file. Empty folders, where no link was made, are
// left out.
std::string shortcut_files_value(const config::ShortcutRecord& record);

// The uninstall path list: the extracted files (extracted_files_log, each followed by CR LF)
// and the three uninstaller files, the last without CR LF.
std::string uninstall_path_list(const config::State& state);

// The uninstaller step of the install (only when an uninstaller is configured). Shows the
// status line, writes the working uninst.ini and the uninstaller icon into the plug-in folder
// (both gone again when the step ends), then uninst.dat and uninst.exe (empty when the resource
// is missing) under temporary names in the install directory, and puts both in place together
// once complete; appends the three uninstaller files to extracted_files_log. When the directory
// holds an uninst.dat of the same product (an upgrade), the new one also carries what that
// one recorded. True when both files are in place. A program file without tag section, a file
// that cannot be written or replaced, or a section that cannot be appended (append_section
// gives up after 100 tries 300 ms apart, 30 s) fail: state.uninstaller_failed_file then names
// uninst.dat or uninst.exe, and both are as they were before the step.
bool build_uninstaller(UninstallContext& context);

}  // namespace jev::uninstall
