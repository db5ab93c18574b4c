// build_uninstaller over the fake platform: uninst.dat byte for byte (image, the three sections,
// the tag), the settings text with its keys and records, the recorded link files as the
// shortcut step made them, the working uninst.ini begun afresh, uninst.exe from the resource,
// and the failures that leave no uninst.dat and fail the install.
#include "uninstall/uninstaller_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/exit_codes.h"
#include "common/keyed_record.h"
#include "common/split_text.h"
#include "config/ini_file.h"
#include "install/install_sequence.h"
#include "install/install_texts.h"
#include "install/shortcuts.h"
#include "package/markers.h"
#include "package/section_reader.h"
#include "uninstall/registration.h"
#include "uninstall/uninstall_settings.h"
#include "unit/install/wizard_fixture.h"
#include "unit/uninstall/build_fixture.h"

namespace jev::uninstall {
namespace {

using platform::RegRoot;
using platform::RegView;
using testing::BuildFixture;
using testing::framed;
using testing::k_image;
using testing::k_launcher;
using testing::k_package;
using testing::k_tag_end;
using testing::k_tag_start;

const std::string k_true = "\xD5\xE6";   // 真
const std::string k_false = "\xBC\xD9";  // 假
const std::string k_comma = "\xA3\xAC";  // ，
const std::string k_placeholder = "\x01\x02\x03";
const std::string k_app_key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App";

// Turns views and literals into strings, so that the pieces below can be joined with +, which does
// not take a string and a string_view together.
std::string s(std::string_view text) {
  return std::string(text);
}

// Expected uninst.dat: one byte 0x7B, the program image, then the sections in fixed order with the
// tag last. The tag is jev-2 although the fixture's package carries jev-1, so a build that copied
// the package's tag would fail the comparison.
std::string data_file(const std::string& image, const std::string& dat, const std::string& ini,
                      const std::string& skin) {
  return "{" + image + framed("uninst_datA", "uninst_datB", dat) +
         framed("uninst_iniA", "uninst_iniB", ini) + framed("skinA", "skinB", skin) +
         framed(k_tag_start, k_tag_end, "jev-2");
}

// An empty value still gives a line, "key=" and CRLF, so a key that is written empty differs from
// a key that is left out.
std::string ini_line(std::string_view key, std::string_view value) {
  return s(key) + "=" + s(value) + "\r\n";
}

// The key stands at both ends and only the first is followed by 0x01: record("k", "v") is k 01 v
// kend. Nothing separates one record from the next.
std::string record(std::string_view key, std::string_view value) {
  return s(key) + '\x01' + s(value) + s(key) + "end";
}

class UninstallerBuildTest : public BuildFixture, public ::testing::Test {};

TEST_F(UninstallerBuildTest, DataFileHoldsImageSectionsAndTagByteForByte) {
  state.product_version = "1.0";
  state.uninstall_mode_setting = s(k_mode_background_uninstall);
  state.switch_texts = {"/s", "", "-hp"};
  state.uninstall_programs = {{k_true, "C:\\App\\stop.exe", true, false},
                              {"", "cleanup.bat **", false, true}};
  state.extracted_files_log = "C:\\App\\app.exe\r\nC:\\App\\doc\\a.txt\r\n";
  state.registry_removal_list = "HKEY_CURRENT_USER\\Software\\App\\One\r\n";
  state.registry_removal_views = "64\r\n";
  state.registry_removal_kinds = "key\r\n";
  state.created_directories = {"C:\\App", "C:\\App\\doc"};
  state.uninstaller_data = {'p', 'l', 'u', 'g'};
  state.small_picture = {'s', 'm'};
  state.skin_file = {'s', 'k', '\0'};
  state.uninstaller_icon = {'i', 'c', 'o'};
  add_shortcut("App", "C:\\Links", false);
  fake.files.write_text(state.install_path + "\\uninst.exe", "old launcher");

  ASSERT_TRUE(build());

  const std::string settings =
      "[" + s(k_section_uninstall) + "]\r\n" + ini_line(k_key_product_name, "App") +
      ini_line(k_key_product_version, "1.0") + ini_line(k_key_main_program, "app.exe") +
      ini_line(k_key_install_path, "C:\\App") + ini_line(k_key_shortcut_count, "1") +
      ini_line(k_key_uninstall_mode, k_mode_background_uninstall) +
      ini_line(k_key_uninstall_key_view, "32") + "[" + s(k_section_switches) + "]\r\n" +
      ini_line("jp", "/s") + ini_line("hideend", "") + ini_line("hp", "-hp") + "[" +
      s(k_section_commands) + "]\r\n" + ini_line(k_key_command_count, "2") +
      ini_line(s(k_key_command_external) + "1", k_true) +
      ini_line(s(k_key_command_text) + "1", "C:\\App\\stop.exe") +
      ini_line(s(k_key_command_hidden) + "1", k_true) +
      ini_line(s(k_key_command_wait) + "1", k_false) +
      ini_line(s(k_key_command_external) + "2", "") +
      ini_line(s(k_key_command_text) + "2", "cleanup.bat **") +
      ini_line(s(k_key_command_hidden) + "2", k_false) +
      ini_line(s(k_key_command_wait) + "2", k_true);
  const std::string paths =
      "C:\\App\\app.exe\r\nC:\\App\\doc\\a.txt\r\n"
      "C:\\App\\uninst.ini\r\nC:\\App\\uninst.exe\r\nC:\\App\\uninst.dat";
  const std::string ini = settings + record(k_record_paths, paths) +
                          record(k_record_registry, state.registry_removal_list) +
                          record(k_record_registry_views, "64\r\n") +
                          record(k_record_registry_kinds, "key\r\n") +
                          record(k_record_directories, "C:\\App\r\nC:\\App\\doc");
  const std::string skin =
      record(k_record_small_picture, "sm") + record(k_record_large_picture, k_placeholder) +
      record(k_record_copyright, "Maker") + record(k_record_skin, std::string("sk\0", 3));
  const std::optional<std::string> dat = read("C:\\App\\uninst.dat");
  ASSERT_TRUE(dat);
  EXPECT_EQ(*dat, data_file(k_image, "plug", ini, skin));
  // The image copy stops at the tag's 0x00: one byte more in front of the first section.
  EXPECT_EQ(dat->find(framed("uninst_datA", "uninst_datB", "plug")), 1 + k_image.size());

  EXPECT_EQ(read("C:\\App\\uninst.exe"), k_launcher);
  EXPECT_EQ(state.extracted_files_log, paths);
  EXPECT_EQ(state.uninstaller_failed_file, "");
  EXPECT_EQ(form().caption(ui::k_status_label),
            "\xB4\xB4\xBD\xA8\xD0\xB6\xD4\xD8\xB3\xCC\xD0\xF2: C:\\App\\uninst.exe");
}

// A signed package: the signature covers the whole package, so the image copy in uninst.dat
// gets its certificate directory entry (PE32, entry 4 behind the count at +92) cleared; every
// other byte stays.
TEST_F(UninstallerBuildTest, TheImageOfASignedPackageLosesItsCertificateEntry) {
  std::string image(0x200, '\x11');
  image.replace(0, 2, "MZ");
  image.replace(0x3C, 4, std::string("\x40\0\0\0", 4));
  image.replace(0x40, 4, std::string("PE\0\0", 4));
  image.replace(0x54, 2, std::string("\xE0\0", 2));    // optional header size 224
  image.replace(0x58, 2, std::string("\x0B\x01", 2));  // PE32
  image.replace(0x58 + 92, 4, std::string("\x10\0\0\0", 4));
  const std::size_t entry = 0x58 + 96 + 8 * 4;
  write_package(image + framed(k_tag_start, k_tag_end, "jev-1") + "payload and certificate");

  ASSERT_TRUE(build());

  std::string expected = image;
  expected.replace(entry, 8, std::string(8, '\0'));
  const std::optional<std::string> dat = read("C:\\App\\uninst.dat");
  ASSERT_TRUE(dat);
  EXPECT_EQ(dat->substr(1, image.size()), expected);
}

TEST_F(UninstallerBuildTest, EmptyListsAndSkinAreStoredAsPlaceholders) {
  fake.facts.resources.clear();  // no launcher resource: an empty uninst.exe
  ASSERT_TRUE(build());
  const std::string dat = read("C:\\App\\uninst.dat").value_or("");
  // Even with an empty extraction log this record is no placeholder, because the build has added
  // its own three files by then.
  const std::string ini = common::get_record(dat, k_record_paths);
  EXPECT_EQ(ini, "C:\\App\\uninst.ini\r\nC:\\App\\uninst.exe\r\nC:\\App\\uninst.dat");
  EXPECT_EQ(common::get_record(dat, k_record_registry), k_placeholder);
  EXPECT_EQ(common::get_record(dat, k_record_registry_views), k_placeholder);
  const std::string skin = record(k_record_small_picture, k_placeholder) +
                           record(k_record_large_picture, k_placeholder) +
                           record(k_record_copyright, "Maker") +
                           record(k_record_skin, k_placeholder);
  // Searching for the complete framed section checks the order of the four records and that
  // nothing stands between or around them.
  EXPECT_NE(dat.find(framed("skinA", "skinB", skin)), std::string::npos);
  EXPECT_NE(dat.find(framed("uninst_datA", "uninst_datB", "")), std::string::npos);
  EXPECT_EQ(read("C:\\App\\uninst.exe"), "");
}

TEST_F(UninstallerBuildTest, RecordedLinkFilesAreTheLinksTheShortcutStepMade) {
  struct Case {
    const char* name;
    std::string locations;  // as configured
    std::string recorded;   // 快捷方式N
  };
  const Case cases[] = {
      {"App", "d:\\links\\" + k_comma + "E:\\Tools\\", "D:\\links\\App.lnk,E:\\Tools\\App.lnk,"},
      {"App", "C:\\A%AC%B\\", "C:\\A" + k_comma + "B\\App.lnk,"},
      {"App.LNK", "C:\\Links", "C:\\Links\\App.LNK,"},
      {"Doc.lnk", "C:\\Links,C:\\Links", "C:\\Links\\Doc.lnk,C:\\Links\\Doc.lnk,"},
      {"App", "C:\\L1,,C:\\L2,", "C:\\L1\\App.lnk,C:\\L2\\App.lnk,"},
  };
  fake.files.write_text("C:\\App\\app.exe", "x");
  for (const char* drive : {"D:\\", "E:\\"}) ASSERT_TRUE(fake.files.make_directories(drive));
  for (const Case& c : cases) add_shortcut(c.name, c.locations, true);
  add_shortcut("Kept", "C:\\Links", false);
  install::create_shortcuts(context);
  ASSERT_TRUE(build());

  const config::IniFile ini = settings_ini();
  EXPECT_EQ(ini.value(k_section_uninstall, k_key_shortcut_count), "6");
  std::vector<std::string> made;
  for (const platform::ShellLink& link : fake.shell.links) made.push_back(link.path + ",");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string value =
        ini.value(k_section_uninstall, s(k_key_shortcut_prefix) + std::to_string(i + 1));
    EXPECT_EQ(value, cases[i].recorded) << cases[i].locations;
    for (const std::string& file : common::split_text(value, ",")) {
      EXPECT_NE(std::find(made.begin(), made.end(), file + ","), made.end()) << file;
    }
  }
  EXPECT_FALSE(ini.has_key(k_section_uninstall, s(k_key_shortcut_prefix) + "6"));
}

TEST_F(UninstallerBuildTest, NoRecordMarkedCountsAllAndRecordsNone) {
  add_shortcut("A", "C:\\L", false);
  add_shortcut("B", "C:\\L", false);
  ASSERT_TRUE(build());
  const config::IniFile ini = settings_ini();
  EXPECT_EQ(ini.value(k_section_uninstall, k_key_shortcut_count), "2");
  for (const char* n : {"1", "2"}) {
    EXPECT_FALSE(ini.has_key(k_section_uninstall, s(k_key_shortcut_prefix) + n)) << n;
  }
}

TEST_F(UninstallerBuildTest, AnEarlierWorkingSettingsFileLeavesNothingBehind) {
  const std::string stale = "[" + s(k_section_uninstall) + "]\r\n" +
                            ini_line(s(k_key_shortcut_prefix) + "7", "C:\\Windows\\x.lnk,") +
                            "[Other]\r\nleft=1\r\n";
  ASSERT_TRUE(fake.files.write_text(plugin_folder() + "\\uninst.ini", stale));
  ASSERT_TRUE(build());
  const std::string dat = read("C:\\App\\uninst.dat").value_or("");
  for (const std::string& gone : {std::string("x.lnk"), std::string("[Other]")}) {
    EXPECT_EQ(dat.find(gone), std::string::npos) << gone;
  }
}

// The working settings and the icon are gone once the step ends, whatever its outcome; the
// plug-in folder goes with them unless a plug-in loaded from it is still there.
TEST(UninstallerBuildWorkingFilesTest, NothingOfTheStepStaysInTheTemporaryFolder) {
  struct Case {
    const char* what;
    bool plugin_loaded;
    bool fails;
  };
  const Case cases[] = {
      {"built", false, false},
      {"built, a plug-in loaded", true, false},
      {"failed", false, true},
  };
  for (const Case& c : cases) {
    BuildFixture t;
    t.state.uninstaller_icon = {'i', 'c', 'o'};
    const std::string dll = t.plugin_folder() + "\\0123.dll";
    if (c.plugin_loaded) {
      ASSERT_TRUE(t.fake.files.write_text(dll, "MZ"));
    }
    if (c.fails) t.write_package(k_image + "no sections");
    EXPECT_EQ(t.build(), !c.fails) << c.what;
    EXPECT_FALSE(t.fake.files.exists(t.plugin_folder() + "\\uninst.ini")) << c.what;
    EXPECT_FALSE(t.fake.files.exists(t.plugin_folder() + "\\App.ico")) << c.what;
    EXPECT_EQ(t.fake.files.is_directory(t.plugin_folder()), c.plugin_loaded) << c.what;
    EXPECT_EQ(t.fake.files.exists(dll), c.plugin_loaded) << c.what;
  }
}

// The uninstall entry carries the publisher (registration); the uninstaller writes no value.
TEST_F(UninstallerBuildTest, KeyViewFollowsTheConfiguredViewAndNoRegistryValueIsWritten) {
  state.registry_view = 64;
  ASSERT_TRUE(build());
  const config::IniFile ini = settings_ini();
  EXPECT_EQ(ini.value(k_section_uninstall, k_key_uninstall_key_view), "64");
  for (const RegView view : {RegView::view_64, RegView::view_32}) {
    EXPECT_FALSE(fake.registry.key_exists(RegRoot::local_machine, k_app_key, view));
  }
}

// The names of the files in the install directory, sorted.
std::vector<std::string> entries_of(BuildFixture& t) {
  std::vector<std::string> names;
  for (const platform::DirEntry& entry : t.fake.files.list_directory("C:\\App")) {
    names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What makes the uninstaller unusable leaves the earlier uninst.dat and uninst.exe exactly as
// they were (or none, when there were none), no temporary file, and names the file that failed.
TEST(UninstallerBuildFailureTest, FailuresLeaveTheEarlierFilesAndNameTheFile) {
  // Bytes the writes put down, measured on a build that works: all of them, and those before
  // the sections (working settings, icon, launcher, 0x7B and the image).
  BuildFixture probe;
  ASSERT_TRUE(probe.build());
  const std::uint64_t others = uninstall_settings_text(probe.state).size() +
                               probe.state.uninstaller_icon.size() + k_launcher.size();
  const std::uint64_t before_sections = others + 1 + k_image.size();
  const std::uint64_t all = others + probe.read("C:\\App\\uninst.dat").value_or("").size();

  struct Case {
    const char* what;
    std::function<void(BuildFixture&)> set_up;
    std::string failed_file;
    bool retried;         // the section write was tried again and again
    bool target_blocked;  // the failed file cannot be replaced (without an earlier one: a folder
                          // of its name is in the way)
  };
  const std::string dat = "C:\\App\\uninst.dat";
  const std::string exe = "C:\\App\\uninst.exe";
  const auto lock = [](const std::string& path) {
    return [path](BuildFixture& t) { t.fake.files.lock(path, true); };
  };
  const Case cases[] = {
      {"no tag section in the own file",
       [](BuildFixture& t) { t.write_package(k_image + "no sections"); }, dat, false, false},
      {"disk full at the image", [](BuildFixture& t) { t.fake.files.set_write_limit(0); }, dat,
       false, false},
      {"disk full at the first section",
       [&](BuildFixture& t) { t.fake.files.set_write_limit(before_sections + 5); }, dat, true,
       false},
      {"disk full at the tag", [&](BuildFixture& t) { t.fake.files.set_write_limit(all - 3); }, dat,
       false, false},
      {"uninst.dat in use", lock(dat), dat, false, true},
      // uninst.dat was already replaced: the earlier one goes back.
      {"uninst.exe in use", lock(exe), exe, false, true},
      {"uninst.exe read-only",
       [&](BuildFixture& t) { t.fake.files.set_attributes(exe, platform::k_attr_readonly); }, exe,
       false, true},
  };
  for (const bool earlier : {true, false}) {
    for (const Case& c : cases) {
      BuildFixture t;
      if (earlier) {
        ASSERT_TRUE(t.fake.files.write_text(dat, "an earlier uninstaller"));
        ASSERT_TRUE(t.fake.files.write_text(exe, "an earlier launcher"));
        c.set_up(t);
      } else if (c.target_blocked) {
        ASSERT_TRUE(t.fake.files.make_directories(c.failed_file));
      } else {
        c.set_up(t);
      }
      const std::vector<std::string> before = entries_of(t);
      EXPECT_FALSE(t.build()) << c.what;
      t.fake.files.lock(dat, false);
      t.fake.files.lock(exe, false);
      EXPECT_EQ(entries_of(t), before) << c.what << ", earlier files: " << earlier;
      if (earlier) {
        t.fake.files.set_attributes(exe, platform::k_attr_normal);
        EXPECT_EQ(t.read(dat), "an earlier uninstaller") << c.what;
        EXPECT_EQ(t.read(exe), "an earlier launcher") << c.what;
      }
      EXPECT_EQ(t.state.uninstaller_failed_file, c.failed_file) << c.what;
      // The bounded retry: 100 tries, 300 ms apart, then the section write gives up.
      EXPECT_EQ(t.fake.system.slept_ms, c.retried ? 99u * 300u : 0u) << c.what;
    }
  }
}

// Each run writes a file of its own: a temporary name another installer holds is skipped and
// left alone, and the earlier uninst.dat is replaced, never written into.
TEST_F(UninstallerBuildTest, TemporaryNamesOfOthersAreSkippedAndTheResultIsWhole) {
  state.extracted_files_log = "C:\\App\\app.exe\r\n";
  ASSERT_TRUE(build());
  state.extracted_files_log = "C:\\App\\app.exe\r\n";  // the same install once more
  const std::string first = read("C:\\App\\uninst.dat").value_or("");
  // The names this run tries first: the tick count is where the numbering starts.
  char name[16];
  for (std::uint32_t n = 0; n < 3; ++n) {
    std::snprintf(name, sizeof name, "~jx%04X.tmp", (fake.facts.tick_count + n) & 0xFFFFu);
    ASSERT_TRUE(fake.files.write_text(std::string("C:\\App\\") + name, "another installer's"));
  }
  ASSERT_TRUE(build());
  EXPECT_EQ(read("C:\\App\\uninst.dat"), first);
  EXPECT_EQ(read("C:\\App\\uninst.exe"), k_launcher);
  EXPECT_EQ(entries_of(*this).size(), 5u);  // the three others, uninst.dat, uninst.exe
  EXPECT_EQ(read(std::string("C:\\App\\") + name), "another installer's");
}

// The install around a failed uninstaller: reported as failed, nothing after it runs.
TEST_F(UninstallerBuildTest, AFailedUninstallerFailsTheInstall) {
  for (const bool background : {true, false}) {
    install::testing::WizardFixture w;
    w.state.generate_uninstaller = 1;
    w.state.own_path = k_package;
    w.state.payload_path = w.fake.files.temp_folder() + "payload.7z";
    ASSERT_TRUE(w.fake.files.write_text(w.state.payload_path, "7z"));
    ASSERT_TRUE(w.fake.files.write_text(k_package, k_image + "no tag section"));
    if (background) w.state.install_mode = install::k_mode_background;
    w.state.post_install_programs.push_back({k_true, "C:\\App\\after.exe", false, false});
    w.context.build_uninstaller = [&w] {
      UninstallContext context{w.state, w.platform, w.main, {}};
      build_uninstaller(context);
    };
    w.run([&w] { install::on_install_clicked(w.context); });
    EXPECT_EQ(w.exit_code, common::k_exit_install_failed) << background;
    EXPECT_EQ(w.state.uninstaller_failed_file, "C:\\App\\uninst.dat") << background;
    EXPECT_FALSE(w.fake.files.exists("C:\\App\\uninst.dat")) << background;
    EXPECT_TRUE(w.fake.processes.calls.empty()) << background;
    EXPECT_FALSE(w.form().visible(ui::k_finish_button)) << background;
    if (background) {
      EXPECT_TRUE(w.fake.interaction.message_boxes.empty());
    } else {
      ASSERT_EQ(w.fake.interaction.message_boxes.size(), 1u);
      const std::string& text = w.fake.interaction.message_boxes[0].text;
      EXPECT_EQ(text.rfind(install::k_text_install_failed, 0), 0u) << text;
      EXPECT_NE(text.find("C:\\App\\uninst.dat"), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace jev::uninstall
