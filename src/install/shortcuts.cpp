// create_shortcuts and create_shell_link.
#include "install/shortcuts.h"

#include <utility>
#include <vector>

#include "common/gbk_text.h"
#include "common/split_text.h"
#include "common/text_rules.h"
#include "install/extraction.h"
#include "install/install_journal.h"
#include "install/install_texts.h"
#include "platform/csidl.h"
#include "ui/ui_names.h"
#include "uninstall/link_names.h"
#include "uninstall/shell_helpers.h"

namespace jev::install {
namespace {

constexpr char k_text_creating_shortcut[] = "\xB4\xB4\xBD\xA8\xBF\xEC\xBD\xDD\xB7\xBD\xCA\xBD: ";
constexpr char k_ac_variable[] = "%AC%";
constexpr double k_version_tolerance = 0.0000001;

// The folders whose links the three boxes of the custom-install page switch on and off.
struct BoxFolders {
  std::string desktop;        // normalised
  std::string program_group;  // the programs folder with a backslash and the product name
  bool desktop_ticked = false;
  bool start_menu_ticked = false;
  bool quick_launch_ticked = false;

  // False when `folder` (normalised) is one of the three and its box is not ticked. The quick
  // launch folder is looked up at each comparison: which layout it has depends on whether
  // the newer one exists, and a listed folder has just been created.
  bool allows(const std::string& folder, platform::Platform& platform) const {
    if (folder == desktop && !desktop_ticked) return false;
    if (folder == program_group && !start_menu_ticked) return false;
    if (!quick_launch_ticked &&
        folder == uninstall::quick_launch_dir(platform.system, platform.files)) {
      return false;
    }
    return true;
  }
};

BoxFolders box_folders(InstallContext& context) {
  platform::Platform& platform = context.platform;
  ui::Form& form = context.form();
  BoxFolders folders;
  folders.desktop_ticked = form.checked(ui::k_desktop_box);
  folders.start_menu_ticked = form.checked(ui::k_start_menu_box);
  folders.quick_launch_ticked = form.checked(ui::k_quick_launch_box);
  folders.desktop =
      common::normalize_path(platform.system.special_folder(platform::k_csidl_desktopdirectory));
  folders.program_group = platform.system.special_folder(platform::k_csidl_programs) + "\\" +
                          context.state.product_name;
  return folders;
}

void pin_main_program(InstallContext& context) {
  const config::State& state = context.state;
  if (state.main_program_name.empty()) return;
  double version = 0;
  uninstall::get_windows_version(context.platform.system, version);
  if (version < 6.0 - k_version_tolerance) return;
  uninstall::invoke_taskbar_verb(context.platform.shell, state.install_path,
                                 state.main_program_name, true);
}

// "path,index" as the shell's icon location writes it; a text whose last comma is not followed
// by a number is a path as a whole.
void set_icon(platform::ShellLink& link, const std::string& location) {
  const std::size_t comma = location.rfind(',');
  if (comma != std::string::npos && comma + 1 < location.size()) {
    const std::string index = location.substr(comma + 1);
    const std::size_t digits = index.front() == '-' ? 1 : 0;
    if (index.size() > digits && index.size() - digits <= 6 &&
        index.find_first_not_of("0123456789", digits) == std::string::npos) {
      link.icon_path = location.substr(0, comma);
      link.icon_index = std::stoi(index);
      return;
    }
  }
  link.icon_path = location;
  link.icon_index = 0;
}

platform::ShowWindow show_of(int window_style) {
  switch (window_style) {
    case 0:
      return platform::ShowWindow::hidden;
    case 3:
      return platform::ShowWindow::maximized;
    case 2:
    case 7:
      return platform::ShowWindow::minimized;
    default:
      return platform::ShowWindow::normal;
  }
}

std::string icon_of(const config::State& state, const config::ShortcutRecord& record) {
  return record.icon_file.empty() ? std::string() : state.install_path + "\\" + record.icon_file;
}

// Makes the listed folder; the levels it made are recorded as this installation's.
void make_folder(InstallContext& context, const std::string& folder) {
  std::vector<std::string> created;
  create_directory_chain(context.platform.files, folder, &created);
  if (context.journal) context.journal->note_created_directories(created);
}

// A link written through the journal: a link already there is moved aside first, so that a
// rollback puts it back (and the commit deletes it).
void write_link(InstallContext& context, const std::string& link, const std::string& target,
                const config::ShortcutRecord& record, const std::string& icon) {
  if (context.journal && !context.journal->before_writing(uninstall::link_file_path(link))) return;
  create_shell_link(context.platform, link, target, record.arguments, icon, std::nullopt,
                    record.description);
}

void create_links_of(InstallContext& context, config::ShortcutRecord& record,
                     const BoxFolders& folders) {
  config::State& state = context.state;
  platform::Platform& platform = context.platform;
  record.locations = common::replace_all(record.locations, k_fullwidth_comma, ",");
  record.locations = common::replace_all(record.locations, k_ac_variable, k_fullwidth_comma);
  // Every listed folder gets the uninstaller's link, not only the first one.
  const bool uninstaller_link =
      record.target_file == k_uninstaller_target && state.generate_uninstaller == 1;
  if (uninstaller_link) record.target_file = k_uninstaller_file;
  for (const std::string& folder : common::split_text(record.locations, ",")) {
    const std::string normal = common::normalize_path(folder);
    // An empty item names no folder: its link would land in the root of the current drive.
    if (normal.empty()) continue;
    const std::string link = normal + "\\" + record.name;
    make_folder(context, folder);
    if (!folders.allows(normal, platform)) continue;
    const std::string icon = icon_of(state, record);
    if (uninstaller_link) {
      // The uninstaller is generated later in the install: its existence is not tested.
      write_link(context, link, state.install_path + "\\" + k_uninstaller_file, record, icon);
    }
    const std::string target = state.install_path + "\\" + record.target_file;
    if (!platform.files.exists(target)) continue;
    context.main.show_status(k_text_creating_shortcut + link);
    write_link(context, link, target, record, icon);
  }
}

}  // namespace

bool create_shell_link(platform::Platform& platform, std::string link, const std::string& target,
                       const std::string& arguments, const std::optional<std::string>& icon,
                       std::optional<int> window_style, const std::string& description) {
  link = uninstall::link_file_path(std::move(link));
  if (platform.files.exists(link)) platform.files.remove_file(link);
  const std::vector<std::string> parts = common::split_text(target, "\\");
  if (parts.size() < 2) return false;
  platform::ShellLink shell_link;
  shell_link.path = link;
  shell_link.target = target;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    shell_link.working_directory += parts[i] + "\\";
  }
  set_icon(shell_link, icon.value_or(target + ",0"));
  shell_link.show = show_of(window_style.value_or(0));
  shell_link.description = description;
  shell_link.arguments = arguments;
  return platform.shell.create_link(shell_link);
}

void create_shortcuts(InstallContext& context) {
  const BoxFolders folders = box_folders(context);
  if (folders.quick_launch_ticked) pin_main_program(context);
  for (config::ShortcutRecord& record : context.state.shortcuts) {
    create_links_of(context, record, folders);
  }
  // A program group made above only for links that its box switched off goes again. Without a
  // product name the group would be the programs folder itself, which stays.
  platform::FileSystem& files = context.platform.files;
  if (!context.state.product_name.empty() &&
      uninstall::is_directory_empty(files, folders.program_group) &&
      files.remove_directory(folders.program_group) && context.journal) {
    context.journal->forget_created_directory(folders.program_group);
  }
}

}  // namespace jev::install
