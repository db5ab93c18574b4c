// build_uninstaller: the uninstall settings and records, uninst.dat with its sections and tag,
// uninst.exe; both files are put in place together once complete.
#include "uninstall/uninstaller_build.h"

#include <algorithm>
#include <utility>

#include "common/gbk_text.h"
#include "common/keyed_record.h"
#include "common/split_text.h"
#include "common/text_rules.h"
#include "config/ini_file.h"
#include "config/ini_writer.h"
#include "package/image_certificate.h"
#include "package/markers.h"
#include "package/section_writer.h"
#include "ui/plugin_texts.h"
#include "uninstall/earlier_uninstaller.h"
#include "uninstall/link_names.h"
#include "uninstall/removal_guard.h"
#include "uninstall/staged_files.h"
#include "uninstall/uninstall_settings.h"

namespace jev::uninstall {
namespace {

// 创建卸载程序:
constexpr char k_text_creating_uninstaller[] = "\xB4\xB4\xBD\xA8\xD0\xB6\xD4\xD8\xB3\xCC\xD0\xF2: ";
constexpr char k_data_file_mark = '\x7B';
constexpr std::string_view k_line_break = "\r\n";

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
void write_whole_file(platform::FileSystem& files, const std::string& path,
                      std::string_view bytes) {
  bool written = false;
  if (auto file = files.open(path, platform::Access::write, platform::Share::none,
                             platform::Disposition::create_always)) {
    written = file->write(bytes.data(), bytes.size()) && file->flush();
  }
  if (!written && files.exists(path)) files.remove_file(path);
}

// The working settings and the icon in the plug-in folder, there while the uninstaller is
// made. The settings are begun afresh: keys a file of an earlier run holds must not reach
// this uninstaller.
struct WorkingFiles {
  WorkingFiles(const config::State& state, platform::FileSystem& files)
      : files_(files), folder_(files.temp_folder() + std::string(ui::k_plugin_folder_name)) {
    settings_ = folder_ + "\\" + std::string(k_file_uninst_ini);
    // The icon is named after the product; a name that would leave the folder gets none.
    const std::string& name = state.product_name;
    bool plain = !name.empty();
    for (std::string_view separator : {"\\", "/", ":"}) {
      plain = plain && common::find_text(name, separator) == common::k_not_found;
    }
    if (plain) icon_ = folder_ + "\\" + name + ".ico";
  }
  // Nothing of them stays; the folder itself only while plug-ins loaded from it are there.
  ~WorkingFiles() {
    for (const std::string& path : {settings_, icon_}) {
      if (!path.empty() && files_.exists(path)) files_.remove_file(path);
    }
    if (files_.list_directory(folder_).empty()) files_.remove_directory(folder_);
  }
  WorkingFiles(const WorkingFiles&) = delete;
  WorkingFiles& operator=(const WorkingFiles&) = delete;

  void write_settings(const std::string& text) {
    files_.create_directory(folder_);
    if (files_.exists(settings_)) files_.remove_file(settings_);
    write_whole_file(files_, settings_, text);
  }
  void write_icon(const config::Bytes& icon) {
    if (!icon_.empty()) write_whole_file(files_, icon_, text_of(icon));
  }

 private:
  platform::FileSystem& files_;
  std::string folder_;
  std::string settings_;
  std::string icon_;
};

std::string skin_records(const config::State& state) {
  std::string skin;
  common::set_record(skin, k_record_small_picture, text_of(state.small_picture));
  common::set_record(skin, k_record_large_picture, text_of(state.large_picture));
  common::set_record(skin, k_record_copyright, state.company_name);
  common::set_record(skin, k_record_skin, text_of(state.skin_file));
  return skin;
}

std::vector<std::string> lines_of(std::string_view text) {
  return common::split_text(text, k_line_break);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += k_line_break;
    out += lines[i];
  }
  return out;
}

std::vector<std::string> new_link_files(const config::State& state) {
  std::vector<std::string> out;
  for (const config::ShortcutRecord& record : state.shortcuts) {
    if (!record.for_uninstall) continue;
    for (std::string& file : common::split_text(shortcut_files_value(record), ",")) {
      out.push_back(std::move(file));
    }
  }
  return out;
}

UninstallRecords records_of_install(const config::State& state) {
  UninstallRecords records;
  records.install_dir = state.install_path;
  records.files = lines_of(state.extracted_files_log);
  records.directories = state.created_directories;
  records.link_files = new_link_files(state);
  const std::vector<std::string> lines = lines_of(state.registry_removal_list);
  std::vector<std::string> views = lines_of(state.registry_removal_views);
  std::vector<std::string> kinds = lines_of(state.registry_removal_kinds);
  views.resize(lines.size());
  kinds.resize(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].empty()) records.registry.push_back({lines[i], views[i], kinds[i]});
  }
  return records;
}

// The link files an earlier installation recorded that this one does not make, behind the
// records' own keys: the uninstaller reads 快捷方式1 to 快捷方式<count>. Each key stays within
// what an INI read gives back.
void add_earlier_links(std::string& ini, const config::State& state,
                       const std::vector<std::string>& earlier) {
  std::size_t count = state.shortcuts.size();
  std::string value;
  const auto flush = [&] {
    if (value.empty()) return;
    put(ini, k_section_uninstall, numbered(k_key_shortcut_prefix, ++count), value);
    value.clear();
  };
  for (const std::string& file : earlier) {
    if (value.size() + file.size() + 1 > config::k_ini_value_limit) flush();
    value += file + ",";
  }
  flush();
  put(ini, k_section_uninstall, k_key_shortcut_count, std::to_string(count));
}

// The settings INI text and the records to store: this installation's, joined with those of an
// earlier installation of the same product whose uninst.dat this one replaces.
struct StoredSettings {
  std::string ini;
  UninstallRecords records;
};

StoredSettings stored_settings(const config::State& state, platform::Platform& platform) {
  StoredSettings out{uninstall_settings_text(state), records_of_install(state)};
  const EarlierUninstaller earlier = read_earlier_uninstaller(platform, state.install_path);
  if (is_same_product(earlier, state.product_name)) {
    const std::size_t own_links = out.records.link_files.size();
    add_earlier_records(out.records, records_of_settings(earlier.settings));
    const std::vector<std::string>& links = out.records.link_files;
    add_earlier_links(out.ini, state, {links.begin() + own_links, links.end()});
  }
  // The uninstaller's own files end the path list.
  std::vector<std::string> own;
  for (std::string_view name : {k_file_uninst_ini, k_file_uninst_exe, k_file_uninst_dat}) {
    own.push_back(state.install_path + "\\" + std::string(name));
  }
  std::vector<std::string>& files = out.records.files;
  std::erase_if(files, [&own](const std::string& file) {
    return std::any_of(own.begin(), own.end(),
                       [&file](const std::string& o) { return same_path(o, file); });
  });
  files.insert(files.end(), own.begin(), own.end());
  return out;
}

std::string with_records(std::string ini, const UninstallRecords& records) {
  std::string lines;
  std::string views;
  std::string kinds;
  for (const RegistryRecord& r : records.registry) {
    lines += r.line + std::string(k_line_break);
    views += r.view + std::string(k_line_break);
    kinds += r.kind + std::string(k_line_break);
  }
  common::set_record(ini, k_record_paths, joined(records.files));
  common::set_record(ini, k_record_registry, lines);
  common::set_record(ini, k_record_registry_views, views);
  common::set_record(ini, k_record_registry_kinds, kinds);
  common::set_record(ini, k_record_directories, joined(records.directories));
  return ini;
}

// The three sections and the tag behind the image.
bool append_sections(const package::Io& io, const std::string& path, const config::State& state,
                     const std::string& settings) {
  return package::append_section(io, path, package::k_uninst_dat_start, package::k_uninst_dat_end,
                                 text_of(state.uninstaller_data)) &&
         package::append_section(io, path, package::k_uninst_ini_start, package::k_uninst_ini_end,
                                 settings) &&
         package::append_section(io, path, package::k_skin_start, package::k_skin_end,
                                 skin_records(state)) &&
         package::append_tag_section(io, path, package::k_tag_uninstall);
}

// uninst.dat under a temporary name: 0x7B, the image and the sections. Empty on failure.
std::string stage_data_file(UninstallContext& context, StagedFiles& staged) {
  const config::State& state = context.state;
  // Without a tag section in the own file the image cannot be told from the package behind
  // it, and an uninst.dat without image could never start.
  const package::Io io = package::io_of(context.platform);
  package::Bytes image = package::copy_image_before_tag(io, state.own_path);
  if (image.empty()) return {};
  package::clear_certificate_entry(image);
  std::string head(1, k_data_file_mark);
  head.append(image.begin(), image.end());
  return staged.write(head);
}

// The uninstaller cannot be used: the install hears which file failed.
bool give_up(config::State& state, const std::string& failed_file) {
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
  state.uninstaller_failed_file.clear();
  const std::string dir = state.install_path + "\\";
  const std::string launcher_file = dir + std::string(k_file_uninst_exe);
  const std::string data_file = dir + std::string(k_file_uninst_dat);
  context.main.show_status(k_text_creating_uninstaller + launcher_file);

  const StoredSettings settings = stored_settings(state, platform);
  WorkingFiles working(state, platform.files);
  working.write_settings(settings.ini);
  // Declared after the working files: the temporary files go first.
  StagedFiles staged(platform, state.install_path);
  const std::string staged_data = stage_data_file(context, staged);
  if (staged_data.empty()) return give_up(state, data_file);

  working.write_icon(state.uninstaller_icon);
  const package::Bytes launcher =
      package::load_program_resource(platform.system, k_launcher_resource_type,
                                     k_launcher_resource_id)
          .value_or(package::Bytes{});
  const std::string staged_launcher = staged.write(text_of(launcher));
  if (staged_launcher.empty()) return give_up(state, launcher_file);

  const package::Io io = package::io_of(platform);
  if (!append_sections(io, staged_data, state, with_records(settings.ini, settings.records))) {
    return give_up(state, data_file);
  }
  const std::vector<std::pair<std::string, std::string>> pairs = {{staged_data, data_file},
                                                                  {staged_launcher, launcher_file}};
  if (const std::optional<std::size_t> failed = staged.put_in_place(pairs)) {
    return give_up(state, pairs[*failed].second);
  }
  state.extracted_files_log = uninstall_path_list(state);
  return true;
}

}  // namespace jev::uninstall
