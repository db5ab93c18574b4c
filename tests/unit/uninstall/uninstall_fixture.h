// An uninstaller run over the fake platform: the install directory C:\App with its uninst.dat
// built here from settings, stored configuration files and skin records, the work directory
// under the temporary folder's Uninstall\, and the main form with the uninstall context. The
// process end (exit_uninstaller) is caught as the exit code.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/keyed_record.h"
#include "config/config_texts.h"
#include "config/state.h"
#include "package/markers.h"
#include "package/section_writer.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/ui_fake_windows.h"
#include "ui/main_form.h"
#include "uninstall/uninstall_context.h"
#include "uninstall/uninstall_records.h"
#include "uninstall/uninstall_sequence.h"
#include "uninstall/uninstall_settings.h"

namespace jev::uninstall::testing {

inline const std::string k_install_dir = "C:\\App";

// A REG_SZ value as the installer stores it, with its terminating zero.
inline platform::RegValue text_value(const std::string& text) {
  platform::RegValue value;
  value.type = platform::RegType::sz;
  value.data.assign(text.begin(), text.end());
  value.data.push_back(0);
  return value;
}

// One key line "key=value" with CR LF.
inline std::string ini_line(std::string_view key, std::string_view value) {
  return std::string(key) + "=" + std::string(value) + "\r\n";
}

inline std::string ini_section(std::string_view name) {
  return "[" + std::string(name) + "]\r\n";
}

// What the installer writes into the settings section: the INI text, then the path and
// registry records.
struct Settings {
  std::string product = "App";
  std::string version = "1.0";
  std::string mode;  // 卸载模式
  std::string direct_switch;
  std::string hide_end_switch;
  std::string background_switch;
  std::string key_view = "32";
  std::string commands;  // lines of section 卸载时运行命令
  std::string paths = k_install_dir + "\\a.txt\r\n" + k_install_dir + "\\uninst.exe";
  std::string registry;  // empty: the placeholder
  std::string registry_views;
  // The records of the current format; nullopt: an uninst.dat of an earlier version without them.
  std::optional<std::string> directories;
  std::optional<std::string> registry_kinds;
  std::string install_path = k_install_dir;  // 卸载路径, where the installation was made
  std::vector<std::string> shortcuts;        // values of 快捷方式1, 快捷方式2, ...
  bool with_paths_record = true;

  std::string shortcut_lines() const {
    std::string lines = ini_line(k_key_shortcut_count, std::to_string(shortcuts.size()));
    for (std::size_t n = 1; n <= shortcuts.size(); ++n) {
      lines += ini_line(std::string(k_key_shortcut_prefix) + std::to_string(n), shortcuts[n - 1]);
    }
    return lines;
  }
  std::string text() const {
    std::string ini =
        ini_section(k_section_uninstall) + ini_line(k_key_product_name, product) +
        ini_line(k_key_product_version, version) + ini_line(k_key_main_program, "app.exe") +
        ini_line(k_key_install_path, install_path) + shortcut_lines() +
        ini_line(k_key_uninstall_mode, mode) + ini_line(k_key_uninstall_key_view, key_view) +
        ini_section(k_section_switches) + ini_line(k_key_switch_direct, direct_switch) +
        ini_line(k_key_switch_hide_end, hide_end_switch) +
        ini_line(k_key_switch_background, background_switch) + ini_section(k_section_commands) +
        commands;
    if (with_paths_record) common::set_record(ini, k_record_paths, paths);
    common::set_record(ini, k_record_registry, registry);
    if (!registry_views.empty()) common::set_record(ini, k_record_registry_views, registry_views);
    if (directories) common::set_record(ini, k_record_directories, *directories);
    if (registry_kinds) common::set_record(ini, k_record_registry_kinds, *registry_kinds);
    return ini;
  }
};

// The four stored configuration files, joined as the installer joins them.
struct StoredFiles {
  std::string plugin_list;
  std::string plugin_store;
  std::string var_data;
  std::string variables;

  std::string joined() const {
    const std::string separator(config::k_uninstaller_data_separator);
    return plugin_list + separator + plugin_store + separator + var_data + separator + variables +
           separator;
  }
};

// 0x7B, an image, the three sections and the tag, as uninst.dat is laid out.
inline std::string uninst_dat_bytes(const std::string& settings, const std::string& stored,
                                    const std::string& skin) {
  return "{MZ-image" +
         package::frame_section(package::k_uninst_dat_start, package::k_uninst_dat_end, stored) +
         package::frame_section(package::k_uninst_ini_start, package::k_uninst_ini_end, settings) +
         package::frame_section(package::k_skin_start, package::k_skin_end, skin) +
         package::frame_section(package::k_tag_start, package::k_tag_end, "jev-2");
}

struct UninstallFixture {
  UninstallFixture() {
    fake.apply_facts();
    fake.files.create_directory(k_install_dir);
    state.run_mode = config::k_mode_uninstall;
    main.create();
    // As the program wires it.
    main.set_uninstall_close([this] { on_uninstall_close(context); });
    work_dir = fake.files.temp_folder() + "Uninstall\\w";
    fake.files.create_directory(fake.files.temp_folder() + "Uninstall");
    fake.files.create_directory(work_dir);
  }

  void write_uninst_dat(const Settings& settings, const StoredFiles& stored = {},
                        const std::string& skin = "") {
    fake.files.write_text(k_install_dir + "\\uninst.dat",
                          uninst_dat_bytes(settings.text(), stored.joined(), skin));
  }
  // The arguments the launcher passes: install dir, work dir, "卸载", then `switches`.
  void set_arguments(const std::vector<std::string>& switches = {}) {
    state.launch_args = {k_install_dir, work_dir, std::string(k_arg_uninstall)};
    state.launch_args.insert(state.launch_args.end(), switches.begin(), switches.end());
  }
  // What the start-up leaves behind for the sequence when that is called directly.
  void use_settings(const Settings& settings) {
    state.uninstall_args = {k_install_dir, work_dir, std::string(k_arg_uninstall)};
    fake.files.write_text(work_dir + "\\uninst.ini", settings.text());
    state.uninstall_settings = settings.text();
    read_uninstall_records(state, "");
    // The recorded files are there, as after the install.
    for (const std::string& path : state.uninstall_paths) {
      if (path.starts_with(k_install_dir + "\\")) fake.files.write_text(path, "installed");
    }
  }
  // Runs `step`; the exit code when it ended the process.
  std::optional<int> ends(const std::function<void()>& step) {
    try {
      step();
    } catch (const platform::fake::ProcessExit& end) {
      return end.code;
    }
    return std::nullopt;
  }
  ui::Form& form() { return main.form(); }
  platform::fake::FakeWindowRecord& window() { return *windows.windows.front(); }

  platform::fake::FakePlatform fake;
  platform::Platform platform = fake.platform();
  platform::fake::FakeWindowSystem windows;
  config::State state;
  ui::MainForm main{state, platform, windows};
  std::vector<std::string> broadcasts;  // message texts sent to the plug-ins
  std::function<bool(const std::string&)> veto = [](const std::string&) { return false; };
  UninstallContext context{state, platform, main, [this](const std::string& text) {
                             broadcasts.push_back(text);
                             return veto(text);
                           }};
  std::string work_dir;
};

}  // namespace jev::uninstall::testing
