// The uninstaller's start-up: uninst.dat unpacked, the configuration restored, the wizard
// prepared and the switches applied.
#include "uninstall/uninstall_startup.h"

#include <iterator>
#include <string_view>
#include <vector>

#include "common/exit_codes.h"
#include "common/keyed_record.h"
#include "common/text_rules.h"
#include "config/command_line.h"
#include "config/config_texts.h"
#include "config/ini_file.h"
#include "config/stored_files.h"
#include "config/variables.h"
#include "package/file_handle.h"
#include "package/markers.h"
#include "package/section_reader.h"
#include "platform/csidl.h"
#include "ui/plugin_callbacks.h"
#include "ui/ui_names.h"
#include "uninstall/removal_guard.h"
#include "uninstall/uninstall_records.h"
#include "uninstall/uninstall_settings.h"
#include "uninstall/uninstall_wizard_texts.h"

namespace jev::uninstall {
namespace {

constexpr std::uint32_t k_mb_icon_error = 0x10;
constexpr std::uint32_t k_start_timer_ms = 1;
constexpr int k_background_flags = 4;
// Folder inside the work directory that takes the stored configuration files: the run's own,
// removed with the work directory.
constexpr std::string_view k_work_config_folder = "config";

// The stored configuration files in the order uninst.dat joins them.
constexpr std::string_view k_stored_files[] = {config::k_plugin_list_file,
                                               config::k_plugin_store_file, config::k_var_data_file,
                                               config::k_variable_file};

std::string as_text(const platform::Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string read_whole_file(platform::FileSystem& files, const std::string& path) {
  package::FileHandle file = package::open_file_handle(files, path, 1, 3);
  if (!file) return {};
  return as_text(package::read_file_bytes(*file, 0));
}

bool write_whole_file(platform::FileSystem& files, const std::string& path, std::string_view data) {
  auto file = files.open(path, platform::Access::write, platform::Share::none,
                         platform::Disposition::create_always);
  return file && package::write_file_bytes(*file, data);
}

// Arguments 3 and later, each followed by one blank.
std::string switch_arguments(const config::State& state) {
  std::string extra;
  for (std::size_t i = 2; i < state.uninstall_args.size(); ++i) {
    extra += state.uninstall_args[i] + " ";
  }
  return extra;
}

std::string setting(const config::IniFile& ini, std::string_view section, std::string_view key) {
  return ini.value(section, key);
}

// A background uninstall ends without a message even when its settings are gone: the
// configured background switch, or the default one when the settings do not say.
bool background_requested(const config::State& state, const std::string& settings) {
  const config::IniFile ini = config::IniFile::parse(settings);
  if (setting(ini, k_section_uninstall, k_key_uninstall_mode) == k_mode_background_uninstall) {
    return true;
  }
  std::string background = setting(ini, k_section_switches, k_key_switch_background);
  if (background.empty()) background = config::k_default_background_switch;
  return common::contains_switch(switch_arguments(state), background);
}

[[noreturn]] void stop_data_missing(UninstallContext& context, const std::string& settings) {
  if (!background_requested(context.state, settings)) {
    context.platform.interaction.message_box(k_text_data_missing, "", k_mb_icon_error);
  }
  context.main.exit_uninstaller(common::k_exit_uninstall_data_missing);
}

// Settings the uninstall can work from: the installer always records the path list.
bool usable_settings(const std::string& settings) {
  return !common::get_record(settings, k_record_paths).empty();
}

// The three sections of uninst.dat: the settings and the stored files go to the work
// directory, the skin into skin_data. Returns the stored files.
std::string unpack_uninstaller_data(UninstallContext& context) {
  config::State& state = context.state;
  platform::FileSystem& files = context.platform.files;
  const package::Io io = package::io_of(context.platform);
  const std::string data_file = state.uninstall_args[0] + "\\" + std::string(k_file_uninst_dat);
  const std::string work_dir = state.uninstall_args[1];
  const std::string settings = as_text(package::read_section_backward(
      io, data_file, package::k_uninst_ini_end, package::k_uninst_ini_start));
  if (!usable_settings(settings) ||
      !write_whole_file(files, uninstall_settings_path(state), settings)) {
    stop_data_missing(context, settings);
  }
  state.uninstall_settings = settings;
  const std::string stored = as_text(package::read_section_backward(
      io, data_file, package::k_uninst_dat_end, package::k_uninst_dat_start));
  write_whole_file(files, work_dir + "\\" + std::string(k_file_uninst_dat), stored);
  state.skin_data =
      package::read_section_backward(io, data_file, package::k_skin_end, package::k_skin_start);
  return stored;
}

// Inside the work directory: a folder named after the product in the temporary folder may be
// another program's, or another uninstall run's of the same product.
std::string uninstall_config_dir(const config::State& state) {
  return without_trailing_backslashes(state.uninstall_args[1]) + "\\" +
         std::string(k_work_config_folder) + "\\";
}

// A section that does not give the four files back is damaged: a plug-in's veto or keep list
// would be lost without a word, so the uninstall does not start.
void restore_stored_files(UninstallContext& context, const std::string& stored) {
  platform::FileSystem& files = context.platform.files;
  const std::string& dir = context.state.config_dir;
  const std::optional<config::StoredFiles> pieces = config::split_stored_files(stored);
  if (!pieces) stop_data_missing(context, context.state.uninstall_settings);
  files.create_directory(dir.substr(0, dir.size() - 1));
  for (std::size_t k = 0; k < std::size(k_stored_files); ++k) {
    write_whole_file(files, dir + std::string(k_stored_files[k]), (*pieces)[k]);
  }
}

void read_identity(UninstallContext& context) {
  config::State& state = context.state;
  const config::IniFile ini = config::IniFile::parse(state.uninstall_settings);
  state.product_name = setting(ini, k_section_uninstall, k_key_product_name);
  state.product_version = setting(ini, k_section_uninstall, k_key_product_version);
  state.main_program_name = setting(ini, k_section_uninstall, k_key_main_program);
  state.uninstall_key_view = setting(ini, k_section_uninstall, k_key_uninstall_key_view);
  state.config_dir = uninstall_config_dir(state);
  read_uninstall_records(state, context.platform.system.special_folder(platform::k_csidl_programs));
}

// Page 1 of the uninstaller: only the start button (now the uninstall button) and the label.
void prepare_start_page(UninstallContext& context) {
  ui::Form& form = context.form();
  context.main.set_group_visible(ui::k_prefix_page1_, false);
  form.set_visible(ui::k_install_button, true);
  form.set_tag(ui::k_install_button, k_text_uninstall_button);
  form.set_caption(ui::k_install_button, k_text_uninstall_button);
  form.set_visible(ui::k_info_label, true);
}

void show_start_text(UninstallContext& context) {
  const config::State& state = context.state;
  std::string text = state.info_texts[0];
  if (text.empty()) {
    text = std::string(k_text_about_to_uninstall) + state.product_name + state.product_version +
           k_text_close_quote;
  }
  context.form().set_caption(ui::k_info_label, text);
}

}  // namespace

std::string uninstall_argument(const config::State& state, std::size_t n) {
  return n >= 1 && n <= state.uninstall_args.size() ? state.uninstall_args[n - 1] : std::string();
}

std::string uninstall_settings_path(const config::State& state) {
  return uninstall_argument(state, 2) + "\\" + std::string(k_file_uninst_ini);
}

void apply_uninstall_switches(UninstallContext& context) {
  config::State& state = context.state;
  const config::IniFile ini = config::IniFile::parse(state.uninstall_settings);
  const std::string extra = switch_arguments(state);
  const auto given = [&](std::string_view key) {
    return common::contains_switch(extra, setting(ini, k_section_switches, key));
  };
  state.uninstall_mode_setting = setting(ini, k_section_uninstall, k_key_uninstall_mode);
  state.uninstall_flags = 0;
  if (given(k_key_switch_background) ||
      state.uninstall_mode_setting == k_mode_background_uninstall) {
    state.uninstall_flags = k_background_flags;
    context.main.set_window_visible(false);
  } else {
    if (given(k_key_switch_hide_end)) state.uninstall_flags += 2;
    if (!given(k_key_switch_direct) && state.uninstall_mode_setting != k_mode_direct_uninstall) {
      return;  // the user starts the uninstall with the button
    }
    state.uninstall_flags += 1;
  }
  context.form().set_timer_period(ui::k_timer_uninstall, k_start_timer_ms);
}

void setup_uninstall_mode(UninstallContext& context, const UninstallStartupSteps& steps) {
  config::State& state = context.state;
  state.uninstall_args = state.launch_args;
  // Arguments 1 and 2 are the install and the work directory; without them there is nothing
  // to read and no place to work in.
  if (state.uninstall_args.size() < 2) stop_data_missing(context, "");
  prepare_start_page(context);
  const std::string stored = unpack_uninstaller_data(context);
  const std::string icon = read_whole_file(
      context.platform.files, state.uninstall_args[1] + "\\" + std::string(k_file_uninst_ico));
  context.form().set_icon(platform::Bytes(icon.begin(), icon.end()));
  read_identity(context);
  restore_stored_files(context, stored);
  config::expand_variables(state, context.platform);
  state.uninstall_args[1] = common::normalize_path(state.uninstall_args[1]);
  context.main.publish_callback(ui::k_uninstall_callback_prefix, ui::uninstall_callback_address());
  context.form().set_title(state.product_name + state.product_version + k_text_caption_tail);
  if (steps.apply_interface_pictures) steps.apply_interface_pictures(state.uninstall_args[1]);
  apply_uninstall_switches(context);
  if (state.uninstall_flags != k_background_flags) context.main.set_window_visible(true);
  if (steps.load_plugins) steps.load_plugins();
  show_start_text(context);
}

}  // namespace jev::uninstall
