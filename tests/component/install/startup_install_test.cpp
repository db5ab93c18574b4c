// The program from its start to the end of the install, over the fake platform, with a test
// run's configuration beside the executable (or a package whose configuration archive a
// stand-in library "extracts") and a recording archive library: the run mode, the pages filled
// from data.ini, direct and background installs started during the creation of the main form,
// the exit codes they end with, and that no way out leaves anything of this run in the
// temporary folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/app_texts.h"
#include "app/program.h"
#include "common/exit_codes.h"
#include "config/config_texts.h"
#include "install/install_texts.h"
#include "package/markers.h"
#include "package/section_writer.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/ui_fake_windows.h"
#include "ui/ui_names.h"
#include "uninstall/uninstall_wizard_texts.h"
#include "unit/install/recording_library.h"

namespace jev::app {
namespace {

// The recording library, except that the configuration archive's extraction writes the
// test's data.ini into its destination (or fails, for a damaged configuration section).
class ConfigLibrary : public install::testing::RecordingLibrary {
 public:
  explicit ConfigLibrary(platform::fake::FakeFileSystem& files) : files_(files) {}

  using RecordingLibrary::seven_zip;
  install::LibraryResult seven_zip(const std::string& command_line,
                                   const install::ArchiverCallback& callback,
                                   const install::LibraryOptions& how) override {
    if (command_line.find("data.7z") == std::string::npos) {
      return RecordingLibrary::seven_zip(command_line, callback, how);
    }
    ++config_extractions;
    const std::size_t start = command_line.find("-y \"") + 4;
    const std::string destination =
        command_line.substr(start, command_line.find('"', start) - start);
    files_.write_text(destination + "data.ini", config_broken ? "[half" : data_ini);
    if (config_broken) return {2, "", archive::ErrorKind::wrong_password, "wrong password", {}, {}};
    if (config_unwritable) return {2, "", archive::ErrorKind::write_error, "disk full", {}, {}};
    return {};
  }
  install::LibraryResult check_archive(const std::string& archive,
                                       const std::string& password) override {
    if (on_check) on_check();
    return RecordingLibrary::check_archive(archive, password);
  }

  std::string data_ini;
  bool config_broken = false;
  bool config_unwritable = false;  // the configuration's files cannot be written
  int config_extractions = 0;
  std::function<void()> on_check;

 private:
  platform::fake::FakeFileSystem& files_;
};

class StartupInstallTest : public ::testing::Test {
 protected:
  StartupInstallTest() {
    fake.apply_facts();
    fake.facts.own_path = "C:\\pkg\\setup.exe";
  }
  // `main_first` goes at the top of the main section, so its keys win over the usual ones.
  static std::string ini_text(const std::string& mode, const std::string& more,
                              const std::string& main_first = "") {
    return std::string("[") + install::k_section_main + "]\r\n" + main_first +
           install::k_key_product_name + "=App\r\n" + install::k_key_product_version + "=2.0\r\n" +
           install::k_key_install_location + "=C:\\Target\r\n" + install::k_key_agree_default +
           "=" + install::k_true + "\r\n" + install::k_key_install_mode + "=" + mode + "\r\n" +
           install::k_key_show_finish + "=" + install::k_true + "\r\n" + more;
  }
  // data.ini beside the program: a test run reads its configuration from there.
  void configure(const std::string& mode, const std::string& more = "") {
    fake.files.write_text("C:\\pkg\\data.ini", ini_text(mode, more));
  }
  // The bytes of a package: image, tag, payload (`payload` after the 7z signature) and
  // configuration section.
  static std::string package_bytes(const std::string& payload = "payload") {
    return "MZ-image" + package::frame_section(package::k_tag_start, package::k_tag_end, "jev-1") +
           package::frame_section(package::k_payload_start, package::k_payload_end,
                                  "7z\xBC\xAF\x27\x1C\x00\x04" + payload) +
           package::frame_section(package::k_config_start, package::k_config_end,
                                  "7\x0A\xBC\xAF\x27\x1C\x00\x04config");
  }
  // A package (tag, payload, configuration section) whose configuration archive the library
  // "extracts" as this data.ini.
  void make_package(const std::string& mode, const std::string& more = "",
                    const std::string& main_first = "") {
    library.data_ini = ini_text(mode, more, main_first);
    fake.files.write_text("C:\\pkg\\setup.exe", package_bytes());
  }
  // What the temporary folder holds, less the plug-in folder: the plug-in host makes that one
  // in every install run and keeps it for the modules it loads.
  std::vector<std::string> temp_entries() {
    std::vector<std::string> names;
    for (const auto& entry : fake.files.list_directory(fake.files.temp_folder()))
      if (entry.name != "jev_dll") names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
  }
  void start(const std::string& arguments) {
    fake.facts.own_command_line = "\"C:\\pkg\\setup.exe\" " + arguments;
    program = std::make_unique<Program>(platform, windows, &library);
    try {
      program->create_main_window();
    } catch (const platform::fake::ProcessExit& end) {
      exit_code = end.code;
    }
  }
  ui::Form& form() { return program->main().form(); }

  platform::fake::FakePlatform fake;
  platform::Platform platform = fake.platform();
  platform::fake::FakeWindowSystem windows;
  ConfigLibrary library{fake.files};
  std::unique_ptr<Program> program;
  std::optional<int> exit_code;
};

TEST_F(StartupInstallTest, TestRunInNormalModeShowsPageOneFilledFromDataIni) {
  configure(install::k_mode_normal);
  start("test");
  EXPECT_FALSE(exit_code);
  EXPECT_EQ(program->state().run_mode, config::k_mode_install);
  EXPECT_EQ(form().title(), "App2.0");
  EXPECT_EQ(form().caption(ui::k_path_edit), "C:\\Target");
  EXPECT_TRUE(form().visible(ui::k_install_button));
  EXPECT_TRUE(form().checked(ui::k_licence_box));
  EXPECT_TRUE(fake.files.exists("C:\\pkg\\data.ini"));  // the run directory is never removed
  form().fire(ui::k_install_button, ui::ControlEvent::click);
  EXPECT_TRUE(library.command_lines.empty());  // a test run extracts nothing
  EXPECT_TRUE(form().visible(ui::k_finish_button));
}

TEST_F(StartupInstallTest, DirectTestRunReachesTheFinishPageDuringCreation) {
  configure(install::k_mode_direct);
  start("test");
  EXPECT_FALSE(exit_code);
  EXPECT_TRUE(form().visible(ui::k_finish_button));
  EXPECT_EQ(form().caption(ui::k_info_label),
            std::string(install::k_text_install_done) + "App 2.0");
}

TEST_F(StartupInstallTest, BackgroundSwitchRefusedByTheLicenceEndsWithCannotStart) {
  configure(install::k_mode_normal);
  fake.files.write_text("C:\\pkg\\data.ini",
                        *fake.files.read_text("C:\\pkg\\data.ini") + "[x]\r\n");
  const std::string agree = std::string(install::k_key_agree_default) + "=" + install::k_true;
  std::string ini = *fake.files.read_text("C:\\pkg\\data.ini");
  ini.replace(ini.find(agree), agree.size(), std::string(install::k_key_agree_default) + "=no");
  const std::string readme = install::k_record_readme;
  fake.files.write_text("C:\\pkg\\data.ini", ini + readme + "\x01Terms" + readme + "end");
  start("test -hp");
  EXPECT_EQ(exit_code, common::k_exit_cannot_start);
}

TEST_F(StartupInstallTest, FileWithoutTagIsRunModeNone) {
  fake.files.write_text("C:\\pkg\\setup.exe", "MZ no sections here");
  start("");
  EXPECT_EQ(program->state().run_mode, config::k_mode_none);
  EXPECT_TRUE(library.command_lines.empty());
}

TEST_F(StartupInstallTest, DirectInstallRunsWithTheWindowVisible) {
  // By the configured install mode and by the direct-install switch.
  for (const auto& [mode, arguments] :
       {std::pair<const char*, const char*>{install::k_mode_direct, ""},
        {install::k_mode_normal, "-jp"}}) {
    make_package(mode);
    std::vector<bool> seen;
    library.on_check = [&] { seen.push_back(windows.windows.back()->visible); };
    start(arguments);
    EXPECT_FALSE(exit_code) << arguments;
    EXPECT_EQ(seen, std::vector<bool>{true}) << arguments;
    EXPECT_TRUE(windows.windows.back()->visible) << arguments;
    EXPECT_TRUE(form().visible(ui::k_finish_button)) << arguments;
  }
}

TEST_F(StartupInstallTest, BackgroundInstallKeepsTheWindowHidden) {
  make_package(install::k_mode_normal);
  std::vector<bool> seen;
  library.on_check = [&] { seen.push_back(windows.windows.back()->visible); };
  start("-hp");
  EXPECT_EQ(exit_code, common::k_exit_success);
  EXPECT_EQ(seen, std::vector<bool>{false});
}

// setup.exe starts the configuration key's thread first and waits until it hashes; the run
// that follows is the same, and the thread is joined at the end, whatever the program file.
TEST_F(StartupInstallTest, KeyThreadStartedFirstLeavesTheRunAsItWas) {
  make_package(install::k_mode_normal);
  {
    const KeyWarmUp warm_up(platform);
    start("-hp");
  }
  EXPECT_EQ(exit_code, common::k_exit_success);
  EXPECT_EQ(library.config_extractions, 1);
  fake.files.write_text("C:\\pkg\\setup.exe", "MZ no sections here");
  {
    const KeyWarmUp warm_up(platform);
    start("");
  }
  EXPECT_EQ(program->state().run_mode, config::k_mode_none);
}

TEST_F(StartupInstallTest, DamagedConfigurationSectionIsADamagedPackage) {
  for (const char* arguments : {"", "-hp"}) {
    platform::fake::FakePlatform machine;
    machine.apply_facts();
    machine.facts.own_path = "C:\\pkg\\setup.exe";
    machine.facts.own_command_line = std::string("\"C:\\pkg\\setup.exe\" ") + arguments;
    platform::Platform p = machine.platform();
    platform::fake::FakeWindowSystem w;
    ConfigLibrary lib(machine.files);
    lib.config_broken = true;
    lib.data_ini = ini_text(install::k_mode_normal, "");
    machine.files.write_text(
        "C:\\pkg\\setup.exe",
        "MZ-image" + package::frame_section(package::k_tag_start, package::k_tag_end, "jev-1") +
            package::frame_section(package::k_config_start, package::k_config_end,
                                   "7\x0A"
                                   "bad"));
    std::optional<int> code;
    Program program(p, w, &lib);
    try {
      program.create_main_window();
    } catch (const platform::fake::ProcessExit& end) {
      code = end.code;
    }
    const bool background = std::string(arguments) == "-hp";
    EXPECT_EQ(code, common::k_exit_package_damaged) << arguments;
    EXPECT_EQ(lib.config_extractions, 1);
    EXPECT_TRUE(lib.checked.empty());
    EXPECT_TRUE(lib.command_lines.empty());
    ASSERT_EQ(machine.interaction.message_boxes.size(), background ? 0u : 1u) << arguments;
    if (!background) {
      EXPECT_EQ(machine.interaction.message_boxes[0].text, install::k_text_package_damaged);
    }
    EXPECT_TRUE(machine.files.list_directory(machine.files.temp_folder()).empty()) << arguments;
    EXPECT_FALSE(machine.files.exists("C:\\Target"));
  }
}

TEST_F(StartupInstallTest, NoWayOutLeavesAnythingOfThisRunInTheTemporaryFolder) {
  const std::string licence =
      std::string(install::k_record_readme) + "\x01Terms" + install::k_record_readme + "end";
  const std::string not_agreed = std::string(install::k_key_agree_default) + "=no\r\n";
  const std::string path_switch =
      std::string("[") + install::k_section_switches + "]\r\np=-path\r\n";
  const std::string copy_mode = std::string(config::k_key_packaging_mode) + "=7z-0\r\n";
  const std::string volumes = std::string(config::k_key_volume_count) + "=2\r\n";
  struct Case {
    const char* what;
    std::string arguments;
    std::string main_first;  // keys at the top of data.ini's main section
    std::string more;        // appended to data.ini
    archive::ErrorKind check;
    std::optional<int> code;
  };
  using archive::ErrorKind;
  const Case cases[] = {
      {"background install", "-hp", "", "", ErrorKind::none, common::k_exit_success},
      {"test run with switches", "test -hp", "", "", ErrorKind::none, common::k_exit_success},
      {"background install from a payload copy", "-hp", copy_mode, "", ErrorKind::none,
       common::k_exit_success},
      {"licence not agreed", "-hp", not_agreed, licence, ErrorKind::none,
       common::k_exit_cannot_start},
      {"relative path switch", "-hp -pathrel\\\xC4\xBF\xC2\xBC", "", path_switch, ErrorKind::none,
       common::k_exit_cannot_start},
      {"damaged payload", "-hp", "", "", ErrorKind::damaged, common::k_exit_package_damaged},
      {"wrong payload password", "-hp", copy_mode, "", ErrorKind::wrong_password,
       common::k_exit_install_failed},
      {"missing volume", "", volumes, "", ErrorKind::none, common::k_exit_package_damaged},
      {"wizard left open", "", "", "", ErrorKind::none, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exit_code.reset();
    library.checked.clear();
    library.command_lines.clear();
    const std::vector<std::string> before = temp_entries();
    make_package(install::k_mode_normal, c.more, c.main_first);
    library.check_result = {c.check == ErrorKind::none ? 0 : 2, "", c.check, "refused", {}, {}};
    start(c.arguments);
    EXPECT_EQ(exit_code, c.code);
    if (c.code == common::k_exit_cannot_start) {
      EXPECT_TRUE(library.checked.empty());
    }
    if (!c.code) {
      // The user closes the wizard: the cancel ends the program.
      fake.interaction.message_box_answers = {platform::fake::k_id_yes};
      try {
        windows.windows.back()->events->on_close_request();
      } catch (const platform::fake::ProcessExit& end) {
        exit_code = end.code;
      }
      EXPECT_EQ(exit_code, common::k_exit_cancelled);
    }
    EXPECT_EQ(temp_entries(), before);
  }
}

// A package damaged or cut anywhere ends with 4 at once, without a window to answer and
// without anything written, whether the configuration can still be read or not; a message
// says so unless this is a background install. Before, a damaged tag left a bare window that
// never ended (a hang in a background install), and a package without its configuration ran
// with an empty one.
TEST_F(StartupInstallTest, DamagedOrIncompletePackagesEndWithFourAtOnce) {
  const std::string whole = package_bytes();
  const auto at = [&whole](std::string_view marker, bool last = false) {
    const std::string on_disk = std::string(marker) + '\x01';
    return last ? whole.rfind(on_disk) : whole.find(on_disk);
  };
  const auto flipped = [&whole](std::size_t position) {
    std::string copy = whole;
    copy[position] = static_cast<char>(copy[position] ^ 0x10);
    return copy;
  };
  const std::size_t tag_text = at(package::k_tag_start) + package::k_tag_start.size() + 1;
  const std::string background_mode =
      std::string(install::k_key_install_mode) + "=" + install::k_mode_background + "\r\n";
  const std::string own_switch = std::string("[") + install::k_section_switches + "]\r\nhp=/S\r\n";
  struct Case {
    const char* what;
    std::string file;
    std::string arguments;
    std::string main_first;  // keys at the top of data.ini's main section
    std::string more;        // appended to data.ini
    bool message;
  };
  std::vector<Case> cases;
  const std::pair<const char*, std::string> damaged[] = {
      {"flipped tag byte", flipped(tag_text + 2)},
      {"flipped tag marker byte", flipped(at(package::k_tag_end) + 4)},
      {"cut after the tag", whole.substr(0, at(package::k_payload_start) - 1)},
      {"cut in the payload", whole.substr(0, at(package::k_payload_start) + 24)},
      {"damaged configuration marker", flipped(at(package::k_config_end, true) + 3)},
      {"no configuration section", whole.substr(0, at(package::k_config_start, true) - 1)},
  };
  for (const auto& [what, file] : damaged) {
    cases.push_back({what, file, "", "", "", true});
    cases.push_back({what, file, "-hp", "", "", false});
  }
  // The tag is damaged but the configuration still reads: its own switch and mode decide.
  const std::string bad_tag = flipped(tag_text + 2);
  cases.push_back({"damaged tag, configured switch", bad_tag, "/S", "", own_switch, false});
  cases.push_back(
      {"damaged tag, default switch not configured", bad_tag, "-hp", "", own_switch, true});
  cases.push_back(
      {"damaged tag, configured background mode", bad_tag, "", background_mode, "", false});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " [" + c.arguments + "]");
    exit_code.reset();
    fake.interaction.message_boxes.clear();
    library.checked.clear();
    library.command_lines.clear();
    library.data_ini = ini_text(install::k_mode_normal, c.more, c.main_first);
    const std::vector<std::string> before = temp_entries();
    fake.files.write_text("C:\\pkg\\setup.exe", c.file);
    start(c.arguments);
    EXPECT_EQ(exit_code, common::k_exit_package_damaged);
    ASSERT_EQ(fake.interaction.message_boxes.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(fake.interaction.message_boxes[0].text, install::k_text_package_damaged);
    }
    EXPECT_FALSE(windows.windows.back()->visible);
    EXPECT_TRUE(library.checked.empty());
    EXPECT_TRUE(library.command_lines.empty());
    EXPECT_EQ(temp_entries(), before);
    EXPECT_FALSE(fake.files.exists("C:\\Target"));
  }
}

// A temporary folder that is full or too small for the configuration, the payload copy or the
// joined volumes is a failed install (2) with a message that names the folder, not a damaged
// package that the user would download again; nothing of the run stays there.
TEST_F(StartupInstallTest, TemporaryFolderThatCannotBeWrittenEndsWithTwo) {
  const std::string copy_mode = std::string(config::k_key_packaging_mode) + "=7z-0\r\n";
  const std::string joined = std::string(config::k_key_volume_count) + "=2\r\n" +
                             config::k_key_volume_names.data() + std::string("=a.bin+b.bin\r\n");
  fake.files.write_text("C:\\pkg\\a.bin", std::string(4096, 'a'));
  fake.files.write_text("C:\\pkg\\b.bin", std::string(4096, 'b'));
  struct Case {
    const char* what;
    std::string main_first;
    std::optional<std::uint64_t> limit;  // bytes the disk takes
    bool extraction_fails;               // the configuration's files cannot be written
  };
  const Case cases[] = {
      {"configuration archive", "", 0, false},
      {"configuration files", "", std::nullopt, true},
      {"payload copy", copy_mode, 200, false},
      {"joined volumes", joined, 200, false},
  };
  std::string folder = fake.files.temp_folder();
  folder.pop_back();
  const std::string text =
      std::string(k_text_temp_unwritable) + folder + k_text_temp_unwritable_reason;
  for (const Case& c : cases) {
    for (const char* arguments : {"", "-hp"}) {
      SCOPED_TRACE(std::string(c.what) + " [" + arguments + "]");
      exit_code.reset();
      fake.interaction.message_boxes.clear();
      library.checked.clear();
      library.config_unwritable = c.extraction_fails;
      const std::vector<std::string> before = temp_entries();
      library.data_ini = ini_text(install::k_mode_normal, "", c.main_first);
      fake.files.write_text("C:\\pkg\\setup.exe", package_bytes(std::string(4096, 'p')));
      fake.files.set_write_limit(c.limit);
      start(arguments);
      fake.files.set_write_limit(std::nullopt);
      EXPECT_EQ(exit_code, common::k_exit_install_failed);
      const bool background = std::string(arguments) == "-hp";
      ASSERT_EQ(fake.interaction.message_boxes.size(), background ? 0u : 1u);
      if (!background) {
        EXPECT_EQ(fake.interaction.message_boxes[0].text, text);
      }
      EXPECT_TRUE(library.checked.empty());
      EXPECT_EQ(temp_entries(), before);
    }
  }
  library.config_unwritable = false;
}

// The image that the uninstaller launcher starts from a cut or damaged uninst.dat has no mode:
// it tells the launcher 7 at once (the launcher waits for it) instead of showing a bare window.
TEST_F(StartupInstallTest, ImageStartedByTheLauncherWithoutAModeReportsSevenAtOnce) {
  fake.system.linked_to_launcher = true;
  const std::string image = "{MZ-image of uninst.dat";
  const std::pair<const char*, std::string> files[] = {
      {"cut after the image", image},
      {"damaged tag",
       image + package::frame_section(package::k_tag_start, package::k_tag_end, "jev-\x32\x32")},
  };
  for (const auto& [what, file] : files) {
    for (const char* arguments : {"C:\\App C:\\Temp\\w", "C:\\App C:\\Temp\\w -hp"}) {
      SCOPED_TRACE(std::string(what) + " [" + arguments + "]");
      exit_code.reset();
      fake.system.reported_code.reset();
      fake.interaction.message_boxes.clear();
      fake.files.write_text("C:\\pkg\\setup.exe", file);
      start(arguments);
      EXPECT_EQ(exit_code, common::k_exit_uninstall_data_missing);
      EXPECT_EQ(fake.system.reported_code, common::k_exit_uninstall_data_missing);
      const bool background = std::string(arguments).find("-hp") != std::string::npos;
      ASSERT_EQ(fake.interaction.message_boxes.size(), background ? 0u : 1u);
      if (!background) {
        EXPECT_EQ(fake.interaction.message_boxes[0].text, uninstall::k_text_data_missing);
      }
      EXPECT_FALSE(windows.windows.back()->visible);
    }
  }
}

}  // namespace
}  // namespace jev::app
