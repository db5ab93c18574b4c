// The uninstall sequence over the fake platform: the keep filter, the uninstall commands, the
// plug-in messages and their veto, the two starts, and the exit code of every way the wizard
// ends.
#include <gtest/gtest.h>

#include "common/exit_codes.h"
#include "common/text_rules.h"
#include "ui/plugin_callbacks.h"
#include "ui/plugin_messages.h"
#include "ui/ui_names.h"
#include "uninstall/uninstall_sequence.h"
#include "uninstall/uninstall_wizard_texts.h"
#include "unit/uninstall/uninstall_fixture.h"

namespace jev::uninstall {
namespace {

using testing::ini_line;
using testing::k_install_dir;
using testing::Settings;

struct CommandRun {
  std::string command;
  bool wait;
  bool hidden;
  bool operator==(const CommandRun&) const = default;
};

class UninstallSequenceTest : public ::testing::Test, public testing::UninstallFixture {
 protected:
  // The returned function holds this, so it must not outlive the test object. during_run is tested
  // first because calling an empty std::function throws.
  CommandRunner runner() {
    return [this](const std::string& command, bool wait, bool hidden) {
      runs.push_back({command, wait, hidden});
      if (during_run) during_run();
    };
  }
  // EXPECT_FALSE on the result asks whether there is an exit code at all, not whether it is zero:
  // an optional that holds 0 still counts as true.
  std::optional<int> run_it() {
    return ends([this] { run_uninstall(context, runner()); });
  }
  std::optional<int> close() {
    return ends([this] { main.on_close_request(); });
  }
  // Writes the four keys of command n, each key ending in the number. Mind the order: hidden comes
  // before wait here, while CommandRunner and CommandRun take wait before hidden.
  static std::string command_lines(int n, const std::string& external, const std::string& text,
                                   const std::string& hidden, const std::string& wait) {
    const std::string i = std::to_string(n);
    return ini_line(std::string(k_key_command_external) + i, external) +
           ini_line(std::string(k_key_command_text) + i, text) +
           ini_line(std::string(k_key_command_hidden) + i, hidden) +
           ini_line(std::string(k_key_command_wait) + i, wait);
  }

  std::vector<CommandRun> runs;
  std::function<void()> during_run;
  // The flag texts as the settings store them. Other texts, such as "yes" or "1", count as false.
  const std::string t = std::string(common::k_true_text);
  const std::string f = std::string(common::k_false_text);
};

// The paths in dropped are those that leave the removal list, so these are the files that stay on
// disk.
struct KeepCase {
  const char* name;
  std::vector<std::string> keep;
  std::vector<std::string> dropped;
};

// An item that names an existing directory below the install directory covers everything beneath
// it in any letter case. Any other item is compared as a file path, letter case included.
TEST_F(UninstallSequenceTest, KeepItemsAreResolvedAgainstTheInstallDirectory) {
  fake.files.create_directory(k_install_dir + "\\Sub");
  fake.files.create_directory(k_install_dir + "\\Sub2");
  fake.files.create_directory(work_dir + "\\Data");  // the work directory does not count
  // Sub2 shares its first letters with Sub, so a plain prefix test would wrongly keep
  // C:\App\Sub2\d.txt for the item "SUB". The empty entry must pass through the filter unchanged.
  const std::vector<std::string> recorded = {"C:\\App\\a.txt",
                                             "C:\\App\\Sub\\b.txt",
                                             "C:\\App\\sub\\deep\\c.txt",
                                             "C:\\App\\Sub2\\d.txt",
                                             "C:\\App\\Data\\e.txt",
                                             "C:\\Other\\a.txt",
                                             "",
                                             "C:\\App\\Sub"};
  const KeepCase cases[] = {
      {"nothing kept", {}, {}},
      {"a directory in any letter case, not its namesakes",
       {"SUB"},
       {"C:\\App\\Sub\\b.txt", "C:\\App\\sub\\deep\\c.txt", "C:\\App\\Sub"}},
      {"a directory with a trailing backslash", {"Sub2\\"}, {"C:\\App\\Sub2\\d.txt"}},
      {"a file exactly", {"a.txt"}, {"C:\\App\\a.txt"}},
      {"a file in another letter case", {"A.TXT"}, {}},
      {"an absolute file", {"C:\\Other\\a.txt"}, {"C:\\Other\\a.txt"}},
      {"an empty item keeps nothing", {"", "Data"}, {}},
      {"a missing directory is a file item", {"data"}, {}},
  };
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    state.uninstall_args = {k_install_dir, work_dir};
    // The filter edits this list in place, so each row has to start again from the full record.
    state.uninstall_paths = recorded;
    state.keep_list = c.keep;
    filter_keep_list(state, fake.files);
    std::vector<std::string> expected;
    // Building the expectation in recorded order makes the comparison also check that the filter
    // does not reorder what remains.
    for (const auto& path : recorded) {
      if (std::find(c.dropped.begin(), c.dropped.end(), path) == c.dropped.end()) {
        expected.push_back(path);
      }
    }
    EXPECT_EQ(state.uninstall_paths, expected);
  }
}

TEST_F(UninstallSequenceTest, CommandsResolveTheInstallPathQuotesAndTheInstallDirectory) {
  Settings settings;
  // Command 1 is external, so its text is used as written, with ** turned into a quote and
  // %InstallPath% into C:\App. Command 2 is not, so the quoted install directory is put in front:
  // "C:\App"\tool.exe /x. Command 3 has no text and is skipped without ending the list. In command
  // 4 the empty external flag, "yes" and "1" all read as false.
  settings.commands = ini_line(k_key_command_count, "4") +
                      command_lines(1, t, "**%InstallPath%\\Tool Box\\tool.exe** /u", t, f) +
                      command_lines(2, f, "tool.exe /x", f, t) + command_lines(3, "", "", t, t) +
                      command_lines(4, "", "clean.exe **%InstallPath%\\x y**", "yes", "1");
  use_settings(settings);
  run_uninstall_commands(context, runner());
  EXPECT_EQ(runs, (std::vector<CommandRun>{
                      {"\"C:\\App\\Tool Box\\tool.exe\" /u", false, true},
                      {"\"C:\\App\"\\tool.exe /x", true, false},
                      {"\"C:\\App\"\\clean.exe \"C:\\App\\x y\"", false, false},
                  }));
}

TEST_F(UninstallSequenceTest, ACountBeyondTheEntriesOrNoNumberRunsOnlyWhatIsThere) {
  // The huge count must stop at the first missing entry instead of looping on, which leaves one
  // run. "many" and the empty text are no numbers and give zero runs, although entry 1 exists.
  for (const std::string count : {"2147483647", "many", ""}) {
    SCOPED_TRACE(count);
    runs.clear();
    Settings settings;
    settings.commands = ini_line(k_key_command_count, count) + command_lines(1, t, "a.exe", f, f);
    use_settings(settings);
    run_uninstall_commands(context, runner());
    EXPECT_EQ(runs.size(), count == "2147483647" ? 1u : 0u);
  }
}

TEST_F(UninstallSequenceTest, ACompletedWizardUninstallTellsThePluginsAndWaitsForTheButton) {
  Settings settings;
  settings.paths = "C:\\App\\a.txt\r\n\r\nC:\\App\\b.txt";
  settings.registry = "HKEY_LOCAL_MACHINE\\SOFTWARE\\App\\v\r\nHKEY_CURRENT_USER\\Software\\App\\w";
  settings.registry_views = "64";
  settings.commands = ini_line(k_key_command_count, "1") + command_lines(1, t, "a.exe", f, t);
  use_settings(settings);
  std::string status_while_running;
  during_run = [&] { status_while_running = form().caption(ui::k_status_label); };
  EXPECT_FALSE(run_it());
  EXPECT_EQ(broadcasts,
            (std::vector<std::string>{ui::uninstall_message(1), ui::uninstall_message(2)}));
  EXPECT_EQ(state.uninstall_paths,
            (std::vector<std::string>{"C:\\App\\a.txt", "", "C:\\App\\b.txt"}));
  EXPECT_EQ(state.uninstall_registry_items,
            (std::vector<std::string>{"HKEY_LOCAL_MACHINE\\SOFTWARE\\App\\v",
                                      "HKEY_CURRENT_USER\\Software\\App\\w"}));
  EXPECT_EQ(state.uninstall_registry_views, (std::vector<std::string>{"64", ""}));
  EXPECT_EQ(runs.size(), 1u);
  EXPECT_EQ(status_while_running, k_text_uninstall_begins);
  EXPECT_TRUE(form().visible(ui::k_status_label)) << "page 3";
  EXPECT_EQ(form().place(ui::k_install_button).x, 999);
  EXPECT_TRUE(state.uninstall_done);
  EXPECT_FALSE(run_it()) << "runs once";
  EXPECT_EQ(runs.size(), 1u);
  EXPECT_EQ(ends([this] { form().fire(ui::k_uninstall_done_button, ui::ControlEvent::click); }),
            common::k_exit_success);
}

TEST_F(UninstallSequenceTest, NothingFlaggedLeavesThePlaceholderLineForTheRemovalToSkip) {
  // An empty registry record is read back as one placeholder entry, and the views get one empty
  // entry to match it.
  use_settings(Settings{});
  EXPECT_FALSE(run_it());
  EXPECT_EQ(state.uninstall_registry_items,
            std::vector<std::string>{std::string(common::k_empty_placeholder)});
  EXPECT_EQ(state.uninstall_registry_views, std::vector<std::string>{""});
}

TEST_F(UninstallSequenceTest, UnattendedRunsEndWithTheirCodeRightAfterTheLastMessage) {
  // The flags add up: 1 is a direct start, 2 hides the end and 4 is a background run. Each value
  // above 1 here holds 2 or 4, and those runs must end the process themselves.
  for (int flags : {1, 2, 3, 4}) {
    SCOPED_TRACE(flags);
    testing::UninstallFixture run;
    run.use_settings(Settings{});
    run.state.uninstall_flags = flags;
    // The empty runner is enough because these settings list no commands, so it is not called.
    const auto code = run.ends([&] { run_uninstall(run.context, {}); });
    EXPECT_EQ(run.broadcasts.size(), 2u);
    if (flags > 1) {
      EXPECT_EQ(code, uninstall_exit_code(run.state));
    } else {
      EXPECT_FALSE(code) << "a direct uninstall ends on the completion view";
    }
  }
}

TEST_F(UninstallSequenceTest, TheExitCodeFollowsWhatHappened) {
  struct Case {
    bool started;
    bool vetoed;
    std::vector<std::string> left_over;
    int code;
  };
  const Case cases[] = {
      {false, false, {}, common::k_exit_cancelled},
      {true, true, {}, common::k_exit_uninstall_vetoed},
      {true, false, {}, common::k_exit_success},
      {true, false, {"C:\\App\\locked.dll"}, common::k_exit_uninstall_incomplete}};
  for (const Case& c : cases) {
    config::State s;
    s.uninstall_started = c.started;
    s.uninstall_vetoed = c.vetoed;
    s.uninstall_left_over = c.left_over;
    EXPECT_EQ(uninstall_exit_code(s), c.code);
  }
}

TEST_F(UninstallSequenceTest, AVetoTouchesNothingAndSetsTheExitCode) {
  Settings settings;
  settings.commands = ini_line(k_key_command_count, "1") + command_lines(1, t, "a.exe", f, f);
  for (int flags : {0, 1, 2, 4}) {
    SCOPED_TRACE(flags);
    testing::UninstallFixture run;
    run.use_settings(settings);
    run.state.uninstall_flags = flags;
    run.veto = [](const std::string& text) { return text == ui::uninstall_message(1); };
    bool ran = false;
    const auto code = run.ends([&] { run_uninstall(run.context, [&](auto&&...) { ran = true; }); });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(run.state.uninstall_vetoed);
    EXPECT_TRUE(run.fake.files.exists(testing::k_install_dir + "\\a.txt"));
    EXPECT_EQ(run.broadcasts.size(), 1u) << "no message after a veto";
    EXPECT_NE(run.form().caption(ui::k_status_label), k_text_uninstall_begins);
    if (flags > 1) {
      EXPECT_EQ(code, common::k_exit_uninstall_vetoed) << "nobody could close a hidden end";
    } else {
      EXPECT_FALSE(code) << "the wizard stays";
      EXPECT_EQ(run.ends([&] { run.main.on_close_request(); }), common::k_exit_uninstall_vetoed);
    }
  }
}

TEST_F(UninstallSequenceTest, ClosingBeforeTheStartCancelsAndWhileRunningIsIgnored) {
  state.run_mode = config::k_mode_uninstall;
  EXPECT_EQ(close(), common::k_exit_cancelled);
  Settings settings;
  settings.commands = ini_line(k_key_command_count, "1") + command_lines(1, t, "a.exe", f, t);
  use_settings(settings);
  std::optional<int> during;
  during_run = [&] { during = close(); };
  EXPECT_FALSE(run_it());
  EXPECT_FALSE(during) << "an uninstall is never cut in half";
  state.uninstall_left_over = {"C:\\App\\locked.dll"};
  EXPECT_EQ(close(), common::k_exit_uninstall_incomplete);
}

TEST_F(UninstallSequenceTest, AKeepListSentDuringTheFirstMessageKeepsThoseFiles) {
  // The directory has to exist, or "save" would be taken as a file name and C:\App\save\s.dat
  // would stay in the removal list.
  fake.files.create_directory(k_install_dir + "\\save");
  Settings settings;
  settings.paths = "C:\\App\\a.txt\r\nC:\\App\\b.txt\r\nC:\\App\\save\\s.dat\r\nC:\\App\\c.txt";
  use_settings(settings);
  // The veto hook runs inside the broadcast, so it can answer the way a plug-in does. The keep
  // list must arrive during the first message, because the recorded paths are filtered after it.
  veto = [this](const std::string& text) {
    if (text == ui::uninstall_message(1)) {
      // The callback takes the text as a pointer in an integer. The items are separated by a
      // comma, here one file and one directory.
      ui::handle_uninstall_message(state, ui::k_callback_keep_files,
                                   reinterpret_cast<std::intptr_t>("b.txt,save"));
    }
    return false;
  };
  EXPECT_FALSE(run_it());
  EXPECT_EQ(state.uninstall_paths, (std::vector<std::string>{"C:\\App\\a.txt", "C:\\App\\c.txt"}));
}

TEST_F(UninstallSequenceTest, TheTimerFiresOnceAndShowsTheSkinsSecondText) {
  // The label is read while the uninstall command runs: the completion view replaces it.
  Settings settings;
  settings.commands = ini_line(k_key_command_count, "1") + command_lines(1, t, "a.exe", f, t);
  use_settings(settings);
  // Armed by hand, as the start-up does for a direct or background uninstall. The handler must set
  // the period back to 0, or the timer would go on firing.
  form().set_timer_period(ui::k_timer_uninstall, 1);
  state.info_texts = {"before", "during", "after"};
  std::string label_while_running;
  during_run = [&] { label_while_running = form().caption(ui::k_info_label); };
  EXPECT_FALSE(ends([this] { on_uninstall_timer(context, runner()); }));
  EXPECT_EQ(form().timer_period(ui::k_timer_uninstall), 0u);
  EXPECT_EQ(form().place(ui::k_install_picture).x, -999);
  EXPECT_EQ(label_while_running, "during");
  EXPECT_EQ(form().caption(ui::k_info_label), "after");
  EXPECT_TRUE(state.uninstall_done);
  // A tick that still arrives after the end must do nothing, so the count stays at the two
  // messages of the first run.
  EXPECT_FALSE(ends([this] { on_uninstall_timer(context, runner()); }));
  EXPECT_EQ(broadcasts.size(), 2u);
}

TEST_F(UninstallSequenceTest, TheTimerShowsTheDefaultTextWithoutSkinTexts) {
  // The label is read while the uninstall command runs: the completion view replaces it.
  Settings settings;
  settings.commands = ini_line(k_key_command_count, "1") + command_lines(1, t, "a.exe", f, t);
  use_settings(settings);
  std::string label_while_running;
  during_run = [&] { label_while_running = form().caption(ui::k_info_label); };
  EXPECT_FALSE(ends([this] { on_uninstall_timer(context, runner()); }));
  // info_texts was left empty, and that must lead to the built-in text rather than a blank label.
  EXPECT_EQ(label_while_running, k_text_uninstalling);
}

}  // namespace
}  // namespace jev::uninstall
