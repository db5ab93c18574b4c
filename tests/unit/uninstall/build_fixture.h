// The uninstaller step over the fake platform, shared by its tests: an install directory
// after extraction, a package file whose tag section follows the image directly (payload
// behind it), the launcher resource, and readers of what the step stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/ini_file.h"
#include "package/markers.h"
#include "package/section_reader.h"
#include "uninstall/uninstaller_build.h"
#include "unit/install/wizard_fixture.h"

namespace jev::uninstall::testing {

inline const std::string k_tag_start =
    "JEV-mark=\xC5\xE4\xD6\xC3\xB0\xFC"
    "A";
inline const std::string k_tag_end =
    "JEV-mark=\xC5\xE4\xD6\xC3\xB0\xFC"
    "B";
inline const std::string k_package = "C:\\pkg\\setup.exe";
inline const std::string k_launcher = std::string("MZ launcher\0\x01", 13);
// The program image holds the tag marker in its own data, behind a 0x00: not a section.
inline const std::string k_image =
    std::string("MZ\x90\0image ", 10) + k_tag_start + '\0' + " more code";

// 0x00, start marker, 0x01, content, end marker, 0x01.
inline std::string framed(std::string_view start, std::string_view end, std::string_view content) {
  return '\0' + std::string(start) + '\x01' + std::string(content) + std::string(end) + '\x01';
}

struct BuildFixture : install::testing::WizardFixture {
  BuildFixture() {
    state.install_path = "C:\\App";
    state.company_name = "Maker";
    state.main_program_name = "app.exe";
    state.generate_uninstaller = 1;
    state.own_path = k_package;
    fake.files.make_directories(state.install_path);
    write_package(k_image + framed(k_tag_start, k_tag_end, "jev-1") +
                  framed("JEV-mark=7zipdataA", "JEV-mark=7zipdataB", "7z payload"));
    fake.facts.set_resource("uninst_dat", 100,
                            platform::Bytes(k_launcher.begin(), k_launcher.end()));
  }

  void write_package(const std::string& bytes) {
    ASSERT_TRUE(fake.files.write_text(k_package, bytes));
  }
  bool build() {
    UninstallContext uninstall{state, platform, main, {}};
    return build_uninstaller(uninstall);
  }
  std::optional<std::string> read(const std::string& path) { return fake.files.read_text(path); }
  std::string plugin_folder() { return fake.files.temp_folder() + "jev_dll"; }
  // The uninstall settings stored in uninst.dat, as the uninstaller reads them.
  std::string stored_settings() {
    const package::Bytes bytes =
        package::read_section_backward(package::io_of(platform), "C:\\App\\uninst.dat",
                                       package::k_uninst_ini_end, package::k_uninst_ini_start);
    return std::string(bytes.begin(), bytes.end());
  }
  config::IniFile settings_ini() { return config::IniFile::parse(stored_settings()); }

  void add_shortcut(std::string name, std::string locations, bool for_uninstall) {
    config::ShortcutRecord shortcut;
    shortcut.name = std::move(name);
    shortcut.target_file = "app.exe";
    shortcut.locations = std::move(locations);
    shortcut.for_uninstall = for_uninstall;
    state.shortcuts.push_back(shortcut);
  }
};

}  // namespace jev::uninstall::testing
