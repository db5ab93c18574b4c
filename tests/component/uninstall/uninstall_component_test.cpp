// The generated uninstaller as a whole program over the fake platform: the running copy in the
// work directory carries the tag "jev-2", the install directory holds uninst.dat, and the
// arguments are the launcher's. Background and wizard runs with their exit codes, a plug-in
// (loaded from the stored configuration files) that refuses the uninstall or keeps files
// through the published uninstall callback, and the runs that cannot start.
#include <gtest/gtest.h>

#include "app/program.h"
#include "common/exit_codes.h"
#include "common/text_rules.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/ui_fake_windows.h"
#include "ui/ui_names.h"
#include "uninstall/uninstall_wizard_texts.h"
#include "unit/ui/plugin_fixture.h"
#include "unit/uninstall/uninstall_fixture.h"

namespace jev::app {
namespace {

using platform::fake::ExportArguments;
using uninstall::testing::ini_line;
using uninstall::testing::k_install_dir;
using Callback = std::intptr_t (*)(std::intptr_t, std::intptr_t, std::intptr_t);

// Fixture that keeps program and machine in one process. The constructor lays out a healthy
// installation; a test then adjusts `settings` or calls add_plugin, calls start, and drives the
// program by timer ticks, button clicks or a close request. Each such step goes through run,
// because the fake ends a process by throwing ProcessExit. An empty `exit_code` therefore means
// that the program is still running.
class UninstallComponentTest : public ::testing::Test {
 protected:
  UninstallComponentTest() {
    fake.apply_facts();
    temp = fake.files.temp_folder();
    work_dir = temp + "Uninstall\\w";
    fake.files.create_directory(temp + "Uninstall");
    fake.files.create_directory(work_dir);
    fake.files.create_directory(k_install_dir);
    // Every recorded file is there, as after an install.
    for (const char* name : {"a.txt", "b.txt", "uninst.exe"}) {
      fake.files.write_text(k_install_dir + "\\" + name, name);
    }
    // Only the path is set here; start writes the file, once the test has finished changing the
    // settings.
    fake.facts.own_path = work_dir + "\\uninst.exe";
    settings.background_switch = "/S";
    // One command with the wait flag set. tool_started looks for exactly this one, so the two must
    // change together.
    settings.commands =
        ini_line(uninstall::k_key_command_count, "1") +
        ini_line(std::string(uninstall::k_key_command_text) + "1", "tool.exe /x") +
        ini_line(std::string(uninstall::k_key_command_wait) + "1", common::k_true_text);
  }
  // A plug-in for the uninstaller whose lanfeng_msg answers `answer` to message 2000 and whose
  // load-time export runs `on_load`.
  void add_plugin(std::uintptr_t answer, std::function<void()> on_load = {}) {
    // The plug-in's content is also what its DLL name is hashed from below; a different string in
    // one place would leave the program loading a module the fake doesn't know.
    const ui::testing::PluginSpec plugin{"MZ-UNPLUG", "init", "", 1};
    stored.plugin_store = ui::testing::store_segment(plugin);
    stored.plugin_list = ui::testing::settings_segment(plugin);
    std::map<std::string, void*> exports;
    // `on_load` is captured by value because the export is called long after add_plugin has
    // returned. The test for emptiness is needed since calling an empty std::function throws.
    exports["init"] = fake.modules.add_export([on_load](const ExportArguments&) {
      if (on_load) on_load();
      return std::uintptr_t{0};
    });
    // Every message is recorded, but only 2000 gets `answer`; the others get 0. Message 2000 with
    // first parameter 1 is stored as 2000 * 10 + 1 = 20001.
    exports["lanfeng_msg"] = fake.modules.add_export([this, answer](const ExportArguments& a) {
      messages.push_back(a[0] * 10 + a[1]);
      return a[0] == 2000 ? answer : std::uintptr_t{0};
    });
    fake.modules.add_module(temp + "jev_dll\\" + common::md5_hex("MZ-UNPLUG") + ".dll", exports);
  }
  // Writes uninst.dat and the running copy, then starts the program with `arguments`.
  void start(const std::string& arguments) {
    // Settings and stored files are serialized here, so changes made to either after start don't
    // reach the program.
    const std::string data =
        uninstall::testing::uninst_dat_bytes(settings.text(), stored.joined(), "");
    fake.files.write_text(k_install_dir + "\\uninst.dat", data);
    // The running copy holds the same bytes as uninst.dat without the first one, so both files
    // always come from one serialization.
    fake.files.write_text(fake.facts.own_path, data.substr(1));
    fake.facts.own_command_line = "\"" + fake.facts.own_path + "\" " + arguments;
    program = std::make_unique<Program>(platform, windows);
    // Creating the window can already end the process, as the data-missing runs show, hence the
    // wrapper.
    run([this] { program->create_main_window(); });
  }
  std::string launcher_arguments(const std::string& switches) {
    return "\"" + k_install_dir + "\" \"" + work_dir + "\" " +
           std::string(uninstall::k_arg_uninstall) + " " + switches;
  }
  // Only ProcessExit is caught; any other exception reaches the test framework. A step that
  // returns normally leaves `exit_code` as it was, so an earlier value survives until it is reset.
  void run(const std::function<void()>& step) {
    try {
      step();
    } catch (const platform::fake::ProcessExit& end) {
      exit_code = end.code;
    }
  }
  // What a plug-in does: the number after the caption prefix of the hidden window.
  Callback published_uninstall_callback() {
    // The caption is the prefix followed by the callback's address in decimal. Returns null when
    // no caption starts with the prefix.
    const std::string prefix = ui::k_uninstall_callback_prefix;
    for (const std::string& caption : windows.windows.front()->message_windows) {
      if (caption.rfind(prefix, 0) == 0) {
        return reinterpret_cast<Callback>(std::stoull(caption.substr(prefix.size())));
      }
    }
    return nullptr;
  }
  bool tool_started() const {
    for (const auto& call : fake.processes.calls) {
      // The stored text "tool.exe /x" must arrive split into file and parameters, with the file
      // resolved against the install directory.
      if (call.shell && call.file == "C:\\App\\tool.exe" && call.parameters == "/x" && call.wait) {
        return true;
      }
    }
    return false;
  }
  // Valid only after start, since `program` is null until then.
  ui::Form& form() { return program->main().form(); }

  platform::fake::FakePlatform fake;
  // Members are initialized in declaration order, so this must stay below `fake`.
  platform::Platform platform = fake.platform();
  platform::fake::FakeWindowSystem windows;
  std::string temp;
  std::string work_dir;
  uninstall::testing::Settings settings;
  uninstall::testing::StoredFiles stored;
  std::unique_ptr<Program> program;
  std::optional<int> exit_code;
  std::vector<std::uintptr_t> messages;  // message * 10 + first parameter
};

TEST_F(UninstallComponentTest, BackgroundSwitchRunsOnTheFirstTickAndEndsWithSuccess) {
  start(launcher_arguments("/S"));
  // An ASSERT, because the lines after it inspect a program that must still be alive.
  ASSERT_FALSE(exit_code);
  EXPECT_EQ(program->state().run_mode, config::k_mode_uninstall);
  EXPECT_EQ(program->state().uninstall_flags, 4);
  EXPECT_FALSE(windows.windows.front()->visible);
  EXPECT_TRUE(fake.files.is_directory(work_dir + "\\config")) << "the run's own configuration";
  // The whole uninstall happens inside this tick; the exit leaves it as an exception, from which
  // run takes the code.
  run([this] { EXPECT_EQ(windows.tick_period(1), 1); });
  EXPECT_EQ(exit_code, common::k_exit_success);
  EXPECT_TRUE(tool_started()) << "the non-external command runs from the install directory";
  EXPECT_FALSE(fake.files.exists(work_dir + "\\config"))
      << "the configuration directory is removed";
}

TEST_F(UninstallComponentTest, WizardStartsWithTheButtonAndEndsWithTheFinishButton) {
  start(launcher_arguments(""));
  ASSERT_FALSE(exit_code);
  EXPECT_TRUE(windows.windows.front()->visible);
  // The click does the work before it returns, yet the process stays alive to show the result;
  // only the second click ends it.
  run([this] { form().fire(ui::k_install_button, ui::ControlEvent::click); });
  EXPECT_FALSE(exit_code);
  EXPECT_TRUE(tool_started());
  EXPECT_FALSE(form().has(ui::k_install_picture));
  EXPECT_TRUE(form().visible(ui::k_uninstall_done_button)) << "the completion view";
  run([this] { form().fire(ui::k_uninstall_done_button, ui::ControlEvent::click); });
  EXPECT_EQ(exit_code, common::k_exit_success);
}

TEST_F(UninstallComponentTest, ClosingTheWizardBeforeTheStartCancels) {
  start(launcher_arguments(""));
  ASSERT_FALSE(exit_code);
  run([this] { program->main().form().on_close_request(); });
  EXPECT_EQ(exit_code, common::k_exit_cancelled);
  EXPECT_FALSE(tool_started());
}

TEST_F(UninstallComponentTest, APluginVetoEndsABackgroundUninstallBeforeAnythingRuns) {
  add_plugin(1);
  start(launcher_arguments("/S"));
  ASSERT_FALSE(exit_code);
  run([this] { windows.tick_period(1); });
  EXPECT_EQ(exit_code, common::k_exit_uninstall_vetoed);
  // Nothing follows 2000/1: neither the page switch nor 2000/2 is sent once the plug-in has
  // answered 1.
  EXPECT_EQ(messages, std::vector<std::uintptr_t>{20001});
  EXPECT_FALSE(tool_started());
  EXPECT_TRUE(fake.files.exists(k_install_dir + "\\a.txt"));
}

TEST_F(UninstallComponentTest, APluginKeepsFilesThroughThePublishedUninstallCallback) {
  // Two recorded paths, so that the test can tell a single kept file from a list that was emptied
  // altogether.
  settings.paths = "C:\\App\\a.txt\r\nC:\\App\\b.txt";
  add_plugin(0, [this] {
    // Runs while the plug-in is being loaded, so the callback's caption has to be published before
    // that. The bare name "a.txt" is enough to take C:\App\a.txt off the list.
    published_uninstall_callback()(2002, reinterpret_cast<std::intptr_t>("a.txt"), 0);
  });
  start(launcher_arguments("/S"));
  ASSERT_FALSE(exit_code);
  run([this] { windows.tick_period(1); });
  EXPECT_EQ(exit_code, common::k_exit_success);
  // 2000/1, the page switch to the progress page (1001), 2000/2.
  EXPECT_EQ(messages, (std::vector<std::uintptr_t>{20001, 10010, 20002}));
  EXPECT_EQ(program->state().uninstall_paths, std::vector<std::string>{"C:\\App\\b.txt"});
}

TEST_F(UninstallComponentTest, RunsWithoutDirectoriesOrDataEndWithDataMissing) {
  // No arguments at all, the install directory alone, and complete arguments whose data lacks the
  // paths record.
  const std::string cases[] = {"", "\"" + k_install_dir + "\"", launcher_arguments("")};
  for (const std::string& arguments : cases) {
    SCOPED_TRACE(arguments);
    // Without the reset, the code left by the previous case would satisfy the check even if this
    // run never ended.
    exit_code.reset();
    fake.interaction.message_boxes.clear();
    // False only for the third case; the first two keep complete data, so that their arguments
    // alone cause the failure.
    settings.with_paths_record = arguments != launcher_arguments("");
    start(arguments);
    EXPECT_EQ(exit_code, common::k_exit_uninstall_data_missing);
    EXPECT_EQ(fake.interaction.message_boxes.size(), 1u);
    EXPECT_TRUE(fake.files.exists(k_install_dir + "\\a.txt"));
  }
}

}  // namespace
}  // namespace jev::app
