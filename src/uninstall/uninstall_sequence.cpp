// The uninstall sequence, its two starts, the keep filter, the uninstall commands and the
// closing of the uninstall wizard.
#include "uninstall/uninstall_sequence.h"

#include <algorithm>

#include "common/exit_codes.h"
#include "common/gbk_text.h"
#include "common/text_rules.h"
#include "config/config_texts.h"
#include "config/config_value.h"
#include "config/ini_file.h"
#include "ui/plugin_messages.h"
#include "ui/ui_names.h"
#include "uninstall/removal.h"
#include "uninstall/uninstall_settings.h"
#include "uninstall/uninstall_startup.h"
#include "uninstall/uninstall_wizard_texts.h"

namespace jev::uninstall {
namespace {

constexpr std::string_view k_quote_pair = "**";
constexpr int k_button_out_of_sight = 999;
constexpr int k_picture_out_of_sight = -999;
constexpr int k_stage_before = 1;
constexpr int k_stage_after = 2;

bool is_absolute_path(const std::string& path) {
  return (path.size() >= 2 && path[1] == ':') || path.rfind("\\\\", 0) == 0;
}

struct KeepItem {
  std::string path;  // normalized, ASCII letters folded when `directory`
  bool directory = false;
};

std::vector<KeepItem> keep_items(const config::State& state, platform::FileSystem& files) {
  std::vector<KeepItem> items;
  for (const std::string& item : state.keep_list) {
    // An empty item would name the install directory itself and keep everything.
    if (item.empty()) continue;
    const std::string full =
        is_absolute_path(item) ? item : uninstall_argument(state, 1) + "\\" + item;
    // Whether an item is a directory is decided by the disk at this moment, so the list has to be
    // built before anything is removed. A folder that no longer exists is treated as a plain path
    // and covers only itself.
    KeepItem keep{common::normalize_path(full), files.is_directory(full)};
    if (keep.directory) keep.path = common::ascii_lower(keep.path);
    items.push_back(std::move(keep));
  }
  return items;
}

bool covers(const KeepItem& keep, const std::string& path) {
  const std::string p = common::normalize_path(path);
  if (!keep.directory) return p == keep.path;
  const std::string folded = common::ascii_lower(p);
  return folded == keep.path || folded.rfind(keep.path + "\\", 0) == 0;
}

// Without a broadcast function the result is false, the same as no veto. Only the answer to the
// first stage is used; after the removal there is nothing left to stop.
bool broadcast(UninstallContext& context, int stage) {
  return context.broadcast && context.broadcast(ui::uninstall_message(stage));
}

// Ends the program; uninst.exe and the folders it kept go once the launcher has ended.
[[noreturn]] void end_uninstaller(UninstallContext& context) {
  context.main.exit_uninstaller(uninstall_exit_code(context.state),
                                [&context] { remove_after_launcher(context); });
}

void end_if_unattended(UninstallContext& context) {
  // Hide-end and background uninstalls have nobody to close the window.
  if (context.state.uninstall_flags > 1) end_uninstaller(context);
}

}  // namespace

int uninstall_exit_code(const config::State& state) {
  if (state.uninstall_vetoed) return common::k_exit_uninstall_vetoed;
  if (!state.uninstall_started) return common::k_exit_cancelled;
  if (!state.uninstall_left_over.empty() || state.uninstall_nothing_found) {
    return common::k_exit_uninstall_incomplete;
  }
  return common::k_exit_success;
}

void filter_keep_list(config::State& state, platform::FileSystem& files) {
  const std::vector<KeepItem> keeps = keep_items(state, files);
  if (keeps.empty()) return;
  std::erase_if(state.uninstall_paths, [&](const std::string& path) {
    return std::any_of(keeps.begin(), keeps.end(),
                       [&](const KeepItem& keep) { return covers(keep, path); });
  });
}

void run_uninstall_commands(UninstallContext& context, const CommandRunner& run) {
  const config::State& state = context.state;
  const config::IniFile ini = config::IniFile::parse(state.uninstall_settings);
  const std::string install_dir = uninstall_argument(state, 1);
  // Every entry has keys of its own: a count beyond the keys present names nothing.
  const int present = static_cast<int>(ini.key_names(k_section_commands).size());
  const int count =
      std::min(config::read_ini_int(ini, k_section_commands, k_key_command_count), present);
  for (int i = 1; i <= count; ++i) {
    std::string command = config::read_ini_item(ini, k_section_commands, k_key_command_text, i);
    if (command.empty()) continue;
    const std::string external =
        config::read_ini_item(ini, k_section_commands, k_key_command_external, i);
    const bool hidden = common::is_true_text(
        config::read_ini_item(ini, k_section_commands, k_key_command_hidden, i));
    const bool wait =
        common::is_true_text(config::read_ini_item(ini, k_section_commands, k_key_command_wait, i));
    command = common::replace_all(command, config::k_var_install_path, install_dir);
    command = common::replace_all(command, k_quote_pair, "\"");
    if (!common::is_true_text(external)) command = "\"" + install_dir + "\"\\" + command;
    if (run) run(command, wait, hidden);
  }
}

void run_uninstall(UninstallContext& context, const CommandRunner& run) {
  config::State& state = context.state;
  if (state.uninstall_started) return;
  state.uninstall_started = true;
  if (broadcast(context, k_stage_before)) {
    state.uninstall_vetoed = true;
    end_if_unattended(context);
    return;
  }
  ui::Form& form = context.form();
  context.main.show_page(3);
  form.set_left(ui::k_install_button, k_button_out_of_sight);
  // What the installation recorded was read at start-up; a plug-in's keep list counts now.
  filter_keep_list(state, context.platform.files);
  form.set_caption(ui::k_status_label, k_text_uninstall_begins);
  run_uninstall_commands(context, run);
  context.main.refresh_skin();
  remove_installed_items(context);
  broadcast(context, k_stage_after);
  state.uninstall_done = true;
  end_if_unattended(context);
}

void on_uninstall_timer(UninstallContext& context, const CommandRunner& run) {
  config::State& state = context.state;
  ui::Form& form = context.form();
  // Stopped before the long work starts, so that no further tick arrives during it. The check
  // below covers a button press that came before this first tick.
  form.set_timer_period(ui::k_timer_uninstall, 0);
  if (state.uninstall_started) return;
  form.set_left(ui::k_install_picture, k_picture_out_of_sight);
  form.set_caption(ui::k_info_label,
                   state.info_texts[0].empty() ? k_text_uninstalling : state.info_texts[1]);
  run_uninstall(context, run);
}

void on_uninstall_close(UninstallContext& context) {
  const config::State& state = context.state;
  if (state.uninstall_started && !state.uninstall_vetoed && !state.uninstall_done) return;
  end_uninstaller(context);
}

}  // namespace jev::uninstall
