// Plug-ins in the whole program over the fake platform: loaded at the end of the install-mode
// set-up from the configuration beside a test run, reaching the program's state and form
// through the published callback address, and refusing a page switch; in a package's direct
// and background installs, which remove the configuration before the plug-ins load, loaded
// once after the install; and a crash's clean-up of the run's temporary files.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "app/crash_cleanup.h"
#include "app/program.h"
#include "common/exit_codes.h"
#include "config/config_texts.h"
#include "install/install_texts.h"
#include "package/markers.h"
#include "package/section_writer.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/ui_fake_windows.h"
#include "ui/ui_names.h"
#include "unit/install/recording_library.h"
#include "unit/ui/plugin_fixture.h"

namespace jev::app {
namespace {

using platform::fake::ExportArguments;
using Callback = std::intptr_t (*)(std::intptr_t, std::intptr_t, std::intptr_t);

// A run started with the argument "test" takes its configuration from files beside setup.exe, so
// the constructor writes data.ini and both plug-in files into C:\pkg before a test creates the
// Program. The exports registered here capture this and write to the fixture's members, so they
// may run only while the fixture lives.
class PluginsComponentTest : public ::testing::Test {
 protected:
  PluginsComponentTest() {
    fake.apply_facts();
    fake.facts.own_path = "C:\\pkg\\setup.exe";
    fake.facts.own_command_line = "\"C:\\pkg\\setup.exe\" test";
    fake.files.write_text("C:\\pkg\\data.ini", std::string("[") + install::k_section_main +
                                                   "]\r\n" + install::k_key_install_mode + "=" +
                                                   install::k_mode_normal + "\r\n");
    // The bytes "MZ-PLUGIN" tie the parts together: the stored plug-in carries them, and the fake
    // module below is registered under a file name made from their MD5. Change them in both
    // places, or the loaded path matches no module.
    const ui::testing::PluginSpec plugin{"MZ-PLUGIN", "init", "", 0};
    fake.files.write_text("C:\\pkg\\JEVDLL.db", ui::testing::store_segment(plugin));
    fake.files.write_text("C:\\pkg\\JEVDLL_s.ini", ui::testing::settings_segment(plugin));
    std::map<std::string, void*> exports;
    // Runs while the plug-ins are loaded and calls back into the program at once, so the hidden
    // window must already have its caption by then. The first test looks for the two strings in
    // excluded_files and in the path edit.
    exports["init"] = fake.modules.add_export([this](const ExportArguments&) -> std::uintptr_t {
      const Callback call = published_callback();
      call(1021, reinterpret_cast<std::intptr_t>("readme.txt"), 0);
      call(1001, reinterpret_cast<std::intptr_t>("D:\\Else"), 0);
      return 0;
    });
    // Records each message number and answers 1 for 1002 and 0 for the rest. The non-zero answer
    // is what keeps the wizard on its page when the custom button is clicked.
    exports["lanfeng_msg"] = fake.modules.add_export([this](const ExportArguments& a) {
      messages.push_back(a[0]);
      return std::uintptr_t{a[0] == 1002 ? 1u : 0u};
    });
    fake.modules.add_module(
        fake.files.temp_folder() + "jev_dll\\" + common::md5_hex("MZ-PLUGIN") + ".dll", exports);
  }
  // What a plug-in does: the number after the caption prefix of the hidden window.
  Callback published_callback() {
    // The caption holds the prefix followed by the callback's address in decimal: a prefix
    // followed by 4198400 yields a pointer to address 4198400. A window must exist before this is
    // called, because front() needs a non-empty list; without a matching caption the result is
    // null.
    const std::string prefix = ui::k_host_callback_prefix;
    for (const std::string& caption : windows.windows.front()->message_windows) {
      if (caption.rfind(prefix, 0) == 0) {
        return reinterpret_cast<Callback>(std::stoull(caption.substr(prefix.size())));
      }
    }
    return nullptr;
  }

  // Declared first because platform is built from it in the next initialiser, and members are
  // initialised in declaration order.
  platform::fake::FakePlatform fake;
  platform::Platform platform = fake.platform();
  platform::fake::FakeWindowSystem windows;
  install::testing::RecordingLibrary library;
  std::vector<std::uintptr_t> messages;
};

// The plug-in's "init" makes its two calls inside create_main_window, so their effects can be
// checked as soon as that returns. The empty message list at that point also shows that the single
// 1002 seen later comes from the click.
TEST_F(PluginsComponentTest, LoadTimeCallReachesTheStateAndTheFormThroughThePublishedAddress) {
  Program program(platform, windows, &library);
  program.create_main_window();
  EXPECT_EQ(program.state().excluded_files, "readme.txt");
  EXPECT_EQ(program.main().form().caption(ui::k_path_edit), "D:\\Else");
  EXPECT_TRUE(messages.empty()) << "page 1 was announced before the plug-ins were loaded";
  program.main().form().fire(ui::k_custom_button, ui::ControlEvent::click);
  EXPECT_EQ(messages, std::vector<std::uintptr_t>{1002});
  EXPECT_TRUE(program.main().form().visible(ui::k_install_button)) << "page 1 kept";
}

// The inner braces destroy the Program before the check; create_main_window is not needed for
// this.
TEST_F(PluginsComponentTest, AProgramThatEndsWithdrawsItselfFromTheCallbacks) {
  { Program program(platform, windows, &library); }
  EXPECT_EQ(ui::callback_target(), nullptr);
}

// The recording library, except that the configuration archive's extraction writes data.ini
// and the plug-in files into its destination.
class PackageLibrary : public install::testing::RecordingLibrary {
 public:
  explicit PackageLibrary(platform::fake::FakeFileSystem& files) : files_(files) {}

  using RecordingLibrary::seven_zip;
  // The archive name in the command line decides the route: a command without "data.7z" counts as
  // a payload extraction and goes to the base class, while one with it writes config_files instead
  // of unpacking anything. The count rises before the base class runs, so it counts attempts
  // whatever their result.
  install::LibraryResult seven_zip(const std::string& command_line,
                                   const install::ArchiverCallback& callback,
                                   const install::LibraryOptions& how) override {
    if (command_line.find("data.7z") == std::string::npos) {
      ++payload_extractions;
      return RecordingLibrary::seven_zip(command_line, callback, how);
    }
    const std::size_t start = command_line.find("-y \"") + 4;
    const std::string destination =
        command_line.substr(start, command_line.find('"', start) - start);
    for (const auto& [name, bytes] : config_files) files_.write_text(destination + name, bytes);
    return {};
  }

  // File name to contents, read only when the configuration is extracted; entries must therefore
  // be set before the run starts.
  std::map<std::string, std::string> config_files;
  int payload_extractions = 0;

 private:
  platform::fake::FakeFileSystem& files_;
};

class PluginsPackageTest : public ::testing::Test {
 protected:
  PluginsPackageTest() {
    fake.apply_facts();
    fake.facts.own_path = "C:\\pkg\\setup.exe";
    // The archives inside the sections are stubs. They only have to be found in the program file,
    // since the library above supplies the configuration files itself.
    fake.files.write_text(
        "C:\\pkg\\setup.exe",
        "MZ-image" + package::frame_section(package::k_tag_start, package::k_tag_end, "jev-1") +
            package::frame_section(package::k_payload_start, package::k_payload_end,
                                   "7z\xBC\xAF\x27\x1C\x00\x04payload") +
            package::frame_section(package::k_config_start, package::k_config_end,
                                   "7\x0A\xBC\xAF\x27\x1C\x00\x04config"));
    const ui::testing::PluginSpec plugin{"MZ-PLUGIN", "init", "", 0};
    library.config_files[std::string(config::k_plugin_store_file)] =
        ui::testing::store_segment(plugin);
    library.config_files[std::string(config::k_plugin_list_file)] =
        ui::testing::settings_segment(plugin);
    std::map<std::string, void*> exports;
    exports["init"] = fake.modules.add_export([this](const ExportArguments&) -> std::uintptr_t {
      // Each load appends one number, so the vector's length tells how often the plug-in was
      // loaded and its value whether that was before (0) or after (1) the payload extraction.
      extractions_at_load.push_back(library.payload_extractions);
      return 0;
    });
    fake.modules.add_module(
        fake.files.temp_folder() + "jev_dll\\" + common::md5_hex("MZ-PLUGIN") + ".dll", exports);
  }
  // Replaces the whole data.ini. The extra keys land in the main section because they come last,
  // and each must be a complete line ending in CR LF.
  void configure(const std::string& more_main_keys) {
    const std::string main = std::string("[") + install::k_section_main + "]\r\n";
    library.config_files["data.ini"] =
        main + install::k_key_product_name + "=App\r\n" + install::k_key_product_version +
        "=2.0\r\n" + install::k_key_install_location + "=C:\\Target\r\n" +
        install::k_key_agree_default + "=" + install::k_true + "\r\n" +
        install::k_key_install_mode + "=" + install::k_mode_normal + "\r\n" +
        install::k_key_show_finish + "=" + install::k_true + "\r\n" + more_main_keys;
  }
  // A process exit arrives as a ProcessExit exception, and only then is exit_code set. Otherwise
  // it keeps its old value, so a caller making several runs must reset it first. The Program stays
  // in the member afterwards, still open to inspection.
  void run(const std::string& arguments, bool click_install) {
    fake.facts.own_command_line = "\"C:\\pkg\\setup.exe\" " + arguments;
    program = std::make_unique<Program>(platform, windows, &library);
    try {
      program->create_main_window();
      if (click_install) {
        program->main().form().fire(ui::k_install_button, ui::ControlEvent::click);
      }
    } catch (const platform::fake::ProcessExit& end) {
      exit_code = end.code;
    }
  }
  // Leaves out the plug-in folder jev_dll, which is not part of what the tests compare, and sorts
  // the names so that two snapshots can be compared directly.
  std::vector<std::string> temp_entries() {
    std::vector<std::string> names;
    for (const auto& entry : fake.files.list_directory(fake.files.temp_folder()))
      if (entry.name != "jev_dll") names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
  }

  platform::fake::FakePlatform fake;
  platform::Platform platform = fake.platform();
  platform::fake::FakeWindowSystem windows;
  PackageLibrary library{fake.files};
  // Declared after the platform, windows and library it is given, so it is destroyed before them.
  std::unique_ptr<Program> program;
  std::optional<int> exit_code;
  std::vector<int> extractions_at_load;  // payload extractions made when "init" ran
};

// The install removes the configuration directory; the plug-ins still load, once, after the
// install (before the program ends when it ends with the install), or at the end of the set-up
// when the wizard waits for the user.
TEST_F(PluginsPackageTest, PluginsLoadOnceInEveryInstallMode) {
  struct Case {
    const char* what;
    const char* arguments;
    bool click_install;
    std::optional<int> code;
    std::vector<int> extractions_at_load;
  };
  // An empty code means the program is still running when run() returns. Since configure() turns
  // the finish page on, "-jp" alone stays open, while adding "-hideend" ends it with success.
  const Case cases[] = {
      {"direct install", "-jp", false, std::nullopt, {1}},
      {"direct install without finish page", "-jp -hideend", false, common::k_exit_success, {1}},
      {"background install", "-hp", false, common::k_exit_success, {1}},
      {"wizard without finish page", "-hideend", true, common::k_exit_success, {0}},
      {"wizard", "", false, std::nullopt, {0}},
  };
  configure("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exit_code.reset();
    extractions_at_load.clear();
    library.payload_extractions = 0;
    const std::vector<std::string> before = temp_entries();
    run(c.arguments, c.click_install);
    EXPECT_EQ(exit_code, c.code);
    EXPECT_EQ(extractions_at_load, c.extractions_at_load);
    // The condition groups as (click or loaded after extraction) ? 1 : 0. The plain wizard has no
    // click and a 0, so no extraction is expected; the wizard with "-hideend" also has a 0, but
    // its click gives 1.
    EXPECT_EQ(library.payload_extractions, c.click_install || c.extractions_at_load[0] ? 1 : 0);
    if (!c.code) {
      EXPECT_EQ(temp_entries(), before) << "the configuration directory is gone";
    }
    // Ends this case's program now; otherwise run() would construct the next one while the old one
    // still existed.
    program.reset();
  }
}

// A crash's clean-up removes what this run put into the temporary folder (the configuration
// while it exists, the payload copy) and nothing else: another run's folder stays.
TEST_F(PluginsPackageTest, ACrashRemovesThisRunsTemporaryFilesOnly) {
  configure(std::string(config::k_key_packaging_mode) + "=7z-0\r\n");
  const std::string temp = fake.files.temp_folder();
  const std::vector<std::string> before = temp_entries();
  for (const bool at_load : {true, false}) {
    SCOPED_TRACE(at_load ? "crash at load time" : "crash in the wizard");
    fake.facts.own_command_line = "\"C:\\pkg\\setup.exe\"";
    program = std::make_unique<Program>(platform, windows, &library);
    CrashCleanupScope scope(program->state(), platform);
    std::vector<std::string> at_crash;
    if (at_load) {
      // Replaces the loading step, so the clean-up runs in the middle of create_main_window. It
      // has to be set before that call.
      program->load_plugins = [&] {
        at_crash = temp_entries();
        clean_up_after_crash();
      };
    }
    program->create_main_window();
    if (!at_load) {
      at_crash = temp_entries();
      clean_up_after_crash();
    }
    // Without files present at the crash, the final comparison with the earlier listing would hold
    // even if the clean-up did nothing.
    EXPECT_GT(at_crash.size(), before.size()) << "the run had files there";
    // Created after the first clean-up, under a name like that of a run's own folder, so its
    // survival shows that the second call removes nothing. It is then deleted by hand, file before
    // folder, to make the final listing comparable.
    ASSERT_TRUE(fake.files.make_directories(temp + "jevsetup-abc"));
    ASSERT_TRUE(fake.files.write_text(temp + "jevsetup-abc\\data.ini", "other run"));
    clean_up_after_crash();  // once only
    EXPECT_TRUE(fake.files.exists(temp + "jevsetup-abc\\data.ini"));
    ASSERT_TRUE(fake.files.remove_file(temp + "jevsetup-abc\\data.ini"));
    ASSERT_TRUE(fake.files.remove_directory(temp + "jevsetup-abc"));
    EXPECT_EQ(temp_entries(), before);
    program.reset();
  }
}

// The state names a folder that really exists, and the scope has already closed when the clean-up
// is called. The folder's survival thus shows that ending the scope withdraws the registration.
TEST(CrashCleanupTest, WithoutARegisteredRunNothingIsRemoved) {
  platform::fake::FakePlatform fake;
  fake.apply_facts();
  platform::Platform platform = fake.platform();
  config::State state;
  const std::string folder = fake.files.temp_folder() + "jevsetup-1\\";
  ASSERT_TRUE(fake.files.make_directories(folder));
  state.run_folder = folder;
  state.made_config_dir = folder + "cfg\\";
  { const CrashCleanupScope scope(state, platform); }
  clean_up_after_crash();
  EXPECT_TRUE(fake.files.exists(folder));
}

}  // namespace
}  // namespace jev::app
