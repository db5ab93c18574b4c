// build_uninstaller: the uninstall settings, uninst.dat with its sections and tag, uninst.exe.
#include "uninstall/uninstaller_build.h"

#include <utility>

#include "common/gbk_text.h"
#include "common/keyed_record.h"
#include "common/split_text.h"
#include "common/text_rules.h"
#include "config/ini_file_io.h"
#include "config/ini_writer.h"
#include "package/markers.h"
#include "package/section_writer.h"
#include "ui/plugin_texts.h"
#include "uninstall/link_names.h"
#include "uninstall/registration.h"
#include "uninstall/registry_path.h"
#include "uninstall/uninstall_settings.h"

namespace jev::uninstall {
namespace {

// 创建卸载程序:
constexpr char k_text_creating_uninstaller[] = "\xB4\xB4\xBD\xA8\xD0\xB6\xD4\xD8\xB3\xCC\xD0\xF2: ";
constexpr char k_data_file_mark = '\x7B';

std::string text_of(const config::Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// One key into the INI text; the names are this program's own and hold no line break.
void put(std::string& ini, std::string_view section, std::string_view key, std::string_view value) {
  if (std::optional<std::string> updated = config::ini_set_value(ini, section, key, value)) {
    ini = std::move(*updated);
  }
}

std::string numbered(std::string_view key, std::size_t n) {
  return std::string(key) + std::to_string(n);
}

// Writes a whole file, replacing an earlier one. A file that could not be written completely
// is removed again.
bool write_whole_file(platform::FileSystem& files, const std::string& path,
                      std::string_view bytes) {
  bool written = false;
  if (auto file = files.open(path, platform::Access::write, platform::Share::none,
                             platform::Disposition::create_always)) {
    written = file->write(bytes.data(), bytes.size()) && file->flush();
  }
  if (!written && files.exists(path)) files.remove_file(path);
  return written;
}

// The working uninst.ini in the plug-in folder, begun afresh: keys a file of an earlier run
// holds must not reach this uninstaller.
void write_working_settings(platform::FileSystem& files, const std::string& folder,
                            const std::string& settings) {
  const std::string path = folder + "\\" + std::string(k_file_uninst_ini);
  if (files.exists(path)) files.remove_file(path);
  write_whole_file(files, path, settings);
}

// The uninstall key was written in the configured view: its Publisher goes to the same key,
// not to a second key of that name in the other view.
void write_publisher(const config::State& state, platform::Platform& platform) {
  if (state.product_name.empty()) return;
  write_registry_value_by_path(platform, k_root_local_machine,
                               std::string(k_uninstall_key) + state.product_name + "\\Publisher",
                               state.company_name, platform::RegType::sz,
                               std::to_string(state.registry_view));
}

// The icon is named after the product; a name that would leave the plug-in folder gets none.
void write_icon(const config::State& state, platform::FileSystem& files,
                const std::string& folder) {
  const std::string& name = state.product_name;
  for (std::string_view separator : {"\\", "/", ":"}) {
    if (common::find_text(name, separator) != common::k_not_found) return;
  }
  if (name.empty()) return;
  write_whole_file(files, folder + "\\" + name + ".ico", text_of(state.uninstaller_icon));
}

std::string skin_records(const config::State& state) {
  std::string skin;
  common::set_record(skin, k_record_small_picture, text_of(state.small_picture));
  common::set_record(skin, k_record_large_picture, text_of(state.large_picture));
  common::set_record(skin, k_record_copyright, state.company_name);
  common::set_record(skin, k_record_skin, text_of(state.skin_file));
  return skin;
}

// The three sections and the tag behind the image.
bool append_sections(const package::Io& io, const std::string& path, const config::State& state,
                     const std::string& settings) {
  std::string ini = settings;
  common::set_record(ini, k_record_paths, uninstall_path_list(state));
  common::set_record(ini, k_record_registry, state.registry_removal_list);
  common::set_record(ini, k_record_registry_views, state.registry_removal_views);
  return package::append_section(io, path, package::k_uninst_dat_start, package::k_uninst_dat_end,
                                 text_of(state.uninstaller_data)) &&
         package::append_section(io, path, package::k_uninst_ini_start, package::k_uninst_ini_end,
                                 ini) &&
         package::append_section(io, path, package::k_skin_start, package::k_skin_end,
                                 skin_records(state)) &&
         package::append_tag_section(io, path, package::k_tag_uninstall);
}

// The uninstaller cannot be used: no uninst.dat stays, and the install hears which file failed.
bool give_up(config::State& state, platform::FileSystem& files, const std::string& data_file,
             const std::string& failed_file) {
  if (files.exists(data_file)) files.remove_file(data_file);
  state.uninstaller_failed_file = failed_file;
  return false;
}

}  // namespace

std::string shortcut_files_value(const config::ShortcutRecord& record) {
  std::string value;
  for (const std::string& folder : common::split_text(record.locations, ",")) {
    const std::string normal = common::normalize_path(folder);
    if (normal.empty()) continue;
    value += link_file_path(normal + "\\" + record.name) + ",";
  }
  return value;
}

std::string uninstall_settings_text(const config::State& state) {
  std::string ini;
  const auto main = [&ini](std::string_view key, std::string_view value) {
    put(ini, k_section_uninstall, key, value);
  };
  main(k_key_product_name, state.product_name);
  main(k_key_product_version, state.product_version);
  main(k_key_main_program, state.main_program_name);
  main(k_key_install_path, state.install_path);
  main(k_key_shortcut_count, std::to_string(state.shortcuts.size()));
  main(k_key_uninstall_mode, state.uninstall_mode_setting);
  main(k_key_uninstall_key_view, state.registry_view == 64 ? "64" : "32");
  put(ini, k_section_switches, k_key_switch_direct, state.switch_texts[0]);
  put(ini, k_section_switches, k_key_switch_hide_end, state.switch_texts[1]);
  put(ini, k_section_switches, k_key_switch_background, state.switch_texts[2]);
  const std::vector<config::RunRecord>& runs = state.uninstall_programs;
  put(ini, k_section_commands, k_key_command_count, std::to_string(runs.size()));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::size_t n = i + 1;
    put(ini, k_section_commands, numbered(k_key_command_external, n), runs[i].external);
    put(ini, k_section_commands, numbered(k_key_command_text, n), runs[i].command);
    put(ini, k_section_commands, numbered(k_key_command_hidden, n),
        common::bool_text(runs[i].hidden));
    put(ini, k_section_commands, numbered(k_key_command_wait, n), common::bool_text(runs[i].wait));
  }
  for (std::size_t i = 0; i < state.shortcuts.size(); ++i) {
    const config::ShortcutRecord& record = state.shortcuts[i];
    if (!record.for_uninstall) continue;
    main(numbered(k_key_shortcut_prefix, i + 1), shortcut_files_value(record));
  }
  return ini;
}

std::string uninstall_path_list(const config::State& state) {
  const std::string dir = state.install_path + "\\";
  return state.extracted_files_log + dir + std::string(k_file_uninst_ini) + "\r\n" + dir +
         std::string(k_file_uninst_exe) + "\r\n" + dir + std::string(k_file_uninst_dat);
}

bool build_uninstaller(UninstallContext& context) {
  config::State& state = context.state;
  platform::Platform& platform = context.platform;
  platform::FileSystem& files = platform.files;
  state.uninstaller_failed_file.clear();
  const std::string dir = state.install_path + "\\";
  const std::string launcher_file = dir + std::string(k_file_uninst_exe);
  const std::string data_file = dir + std::string(k_file_uninst_dat);
  context.main.show_status(k_text_creating_uninstaller + launcher_file);

  const std::string folder = files.temp_folder() + std::string(ui::k_plugin_folder_name);
  files.create_directory(folder);
  const std::string settings = uninstall_settings_text(state);
  write_working_settings(files, folder, settings);

  // Without a tag section in the own file the image cannot be told from the package behind
  // it, and an uninst.dat without image could never start.
  const package::Io io = package::io_of(platform);
  const package::Bytes image = package::copy_image_before_tag(io, state.own_path);
  std::string head(1, k_data_file_mark);
  head.append(image.begin(), image.end());
  if (image.empty() || !write_whole_file(files, data_file, head)) {
    return give_up(state, files, data_file, data_file);
  }
  head.clear();
  head.shrink_to_fit();

  write_publisher(state, platform);
  write_icon(state, files, folder);
  const package::Bytes launcher =
      package::load_program_resource(platform.system, k_launcher_resource_type,
                                     k_launcher_resource_id)
          .value_or(package::Bytes{});
  if (!write_whole_file(files, launcher_file, text_of(launcher))) {
    return give_up(state, files, data_file, launcher_file);
  }

  if (!append_sections(io, data_file, state, settings)) {
    return give_up(state, files, data_file, data_file);
  }
  state.extracted_files_log = uninstall_path_list(state);
  return true;
}

}  // namespace jev::uninstall
