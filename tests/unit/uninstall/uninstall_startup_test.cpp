// The uninstaller's start-up over the fake platform: uninst.dat unpacked into the work
// directory and the configuration directory, the wizard prepared, the switches and the
// uninstall mode turned into uninstall_flags, and the runs that cannot start (no directories,
// missing or damaged data) ending with their own exit code before anything is touched.
#include <gtest/gtest.h>

#include "common/exit_codes.h"
#include "ui/plugin_callbacks.h"
#include "ui/ui_names.h"
#include "uninstall/uninstall_startup.h"
#include "uninstall/uninstall_wizard_texts.h"
#include "unit/uninstall/uninstall_fixture.h"

namespace jev::uninstall {
namespace {

using testing::k_install_dir;
using testing::Settings;
using testing::StoredFiles;

// Checks how setup_uninstall_mode turns an uninst.dat and the launch arguments into unpacked
// files, a prepared wizard and uninstall_flags. A test first writes the data file and the
// arguments and then calls start, which gives an exit code only if the run ended the process. The
// two steps stand in for loading the skin and the plug-ins: the first notes the directory it is
// given and hands over skin texts, the second notes whether the window is visible by then. Tests
// that loop over cases use a new fixture for each row and pass empty steps.
class UninstallStartupTest : public ::testing::Test, public testing::UninstallFixture {
 protected:
  std::optional<int> start() {
    return ends([this] { setup_uninstall_mode(context, steps); });
  }
  // The lambdas use members that are declared further down. This works because they only hold this
  // and run after construction is finished.
  UninstallStartupSteps steps{[this](const std::string& work) {
                                pictures_dir = work;
                                state.info_texts = skin_texts;
                              },
                              [this] { plugins_loaded_visible = window().visible; }};
  std::string pictures_dir;
  std::array<std::string, 3> skin_texts;
  // Without a value the plug-in step was never reached, which a plain bool could not tell apart
  // from a hidden window.
  std::optional<bool> plugins_loaded_visible;
};

TEST_F(UninstallStartupTest, UnpacksSettingsStoredFilesAndSkinAndPreparesTheWizard) {
  Settings settings;
  StoredFiles stored;
  stored.plugin_list = "DLLname%Entry%DLLname_end";
  // A packed store is binary: a lead byte right before the separator must not hide it.
  stored.plugin_store = std::string("\x0D\x0F\x3E\x03packed\xC3", 11);
  stored.var_data = "vars";
  stored.variables = "[%Entry%]\r\n" + std::string(config::k_variable_value_key) + "=init\r\n";
  const std::string skin =
      "x\xC6\xA4\xB7\xF4\x01skinx\xC6\xA4\xB7\xF4"
      "end";
  write_uninst_dat(settings, stored, skin);
  fake.files.write_text(work_dir + "\\uninst.ico", "ICON");
  set_arguments();
  state.launch_args[1] = "c" + work_dir.substr(1) + "\\";  // normalized after the unpacking

  EXPECT_FALSE(start());

  EXPECT_EQ(fake.files.read_text(work_dir + "\\uninst.ini"), settings.text());
  EXPECT_EQ(fake.files.read_text(work_dir + "\\uninst.dat"), stored.joined());
  EXPECT_EQ(std::string(state.skin_data.begin(), state.skin_data.end()), skin);
  // The run's own: inside the work directory, not a folder named after the product.
  const std::string config_dir = "c" + work_dir.substr(1) + "\\config\\";
  EXPECT_EQ(state.config_dir, config_dir);
  EXPECT_EQ(fake.files.read_text(config_dir + "JEVDLL_s.ini"), "DLLnameinitDLLname_end")
      << "variables expanded in the restored files";
  EXPECT_EQ(fake.files.read_text(config_dir + "JEVDLL.db"), stored.plugin_store);
  EXPECT_EQ(fake.files.read_text(config_dir + "var_data.ini"), "vars");
  EXPECT_EQ(state.uninstall_args[1], work_dir);
  EXPECT_EQ(pictures_dir, work_dir);
  EXPECT_EQ(state.product_version, "1.0");
  EXPECT_EQ(state.main_program_name, "app.exe");
  EXPECT_EQ(state.uninstall_key_view, "32");
  EXPECT_EQ(form().title(), std::string("App1.0") + k_text_caption_tail);
  EXPECT_EQ(window().icon, platform::Bytes({'I', 'C', 'O', 'N'}));
  const std::string callback = std::string(ui::k_uninstall_callback_prefix) +
                               std::to_string(ui::uninstall_callback_address());
  EXPECT_EQ(window().message_windows, std::vector<std::string>{callback});
  EXPECT_EQ(form().tag(ui::k_install_button), k_text_uninstall_button);
  EXPECT_TRUE(form().visible(ui::k_install_button));
  EXPECT_FALSE(form().visible(ui::k_licence_box));
  EXPECT_FALSE(form().visible(ui::k_custom_button));
  EXPECT_TRUE(form().visible(ui::k_info_label));
  EXPECT_EQ(form().caption(ui::k_info_label),
            std::string(k_text_about_to_uninstall) + "App1.0" + k_text_close_quote);
  EXPECT_EQ(state.uninstall_flags, 0);
  EXPECT_EQ(form().timer_period(ui::k_timer_uninstall), 0u) << "the button starts it";
  EXPECT_EQ(plugins_loaded_visible, true) << "window shown before the plug-ins load";
}

TEST_F(UninstallStartupTest, TheSkinsFirstTextReplacesTheDefaultLabel) {
  write_uninst_dat(Settings{});
  set_arguments();
  // The first step copies these into info_texts, so it has to run before the label is set. The
  // label takes the first of the three.
  skin_texts = {"before", "during", "after"};
  EXPECT_FALSE(start());
  EXPECT_EQ(form().caption(ui::k_info_label), "before");
}

struct SwitchCase {
  const char* name;
  std::string mode;
  std::vector<std::string> switches;  // arguments 4 and later
  int flags;
  bool timer;
  bool visible;
};

TEST_F(UninstallStartupTest, SwitchesAndModeSetTheFlagsTheTimerAndTheWindow) {
  const std::string background = std::string(k_mode_background_uninstall);
  const std::string direct = std::string(k_mode_direct_uninstall);
  // 1 stands for direct, 2 for a hidden end and 4 for background, so direct mode with "/H" gives 1
  // + 2 = 3. Background replaces the others: all three switches give 4, not 7. The timer starts
  // for 1 and 4 but not for 2 alone, and only 4 hides the window. A switch is also found inside a
  // longer argument, as in "x/Sx".
  const SwitchCase cases[] = {
      {"nothing", "", {}, 0, false, true},
      {"background mode without switches", background, {}, 4, true, false},
      {"background switch", "", {"/S"}, 4, true, false},
      {"background wins over the others", "", {"/J", "/H", "/S"}, 4, true, false},
      {"direct mode and hide switch", direct, {"/H"}, 3, true, true},
      {"direct switch", "", {"/J"}, 1, true, true},
      {"hide switch alone waits for the button", "", {"/H"}, 2, false, true},
      {"switch inside a longer argument", "", {"x/Sx"}, 4, true, false},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::UninstallFixture run;
    Settings settings;
    settings.mode = c.mode;
    settings.direct_switch = "/J";
    settings.hide_end_switch = "/H";
    settings.background_switch = "/S";
    run.write_uninst_dat(settings);
    run.set_arguments(c.switches);
    // Both steps are empty functions here, so the start-up has to skip a step that is not set.
    EXPECT_FALSE(run.ends([&] { setup_uninstall_mode(run.context, {}); }));
    EXPECT_EQ(run.state.uninstall_flags, c.flags);
    EXPECT_EQ(run.state.uninstall_mode_setting, c.mode);
    EXPECT_EQ(run.form().timer_period(ui::k_timer_uninstall), c.timer ? 1u : 0u);
    EXPECT_EQ(run.window().visible, c.visible);
  }
}

TEST_F(UninstallStartupTest, SwitchesCountOnlyFromTheThirdArgumentOn) {
  Settings settings;
  settings.background_switch = "quiet";
  settings.direct_switch = "Uninstall";  // the work directory's path holds it
  fake.files.create_directory(work_dir + "\\quiet");
  // Must come before set_arguments, which copies the path into the arguments. As switches match
  // anywhere in an argument, searching the work directory too would find both "quiet" and
  // "Uninstall" and set flags.
  work_dir += "\\quiet";
  write_uninst_dat(settings);
  set_arguments();
  EXPECT_FALSE(start());
  EXPECT_EQ(state.uninstall_flags, 0);
  EXPECT_TRUE(window().visible);
}

TEST_F(UninstallStartupTest, EmptySwitchTextsMatchNothing) {
  write_uninst_dat(Settings{});
  // An empty text is contained in every string, so without a guard each argument would count as
  // all three switches. The named arguments do nothing either, as these settings define no switch
  // texts.
  set_arguments({"-hp", "-jp", "-hideend", ""});
  EXPECT_FALSE(start());
  EXPECT_EQ(state.uninstall_flags, 0);
}

// A first argument of "-" means no arguments at all. message is false for background runs, which
// must fail without showing a box.
struct FailureCase {
  const char* name;
  std::vector<std::string> arguments;  // empty first element: the fixture's directories
  std::string uninst_dat;              // "-": none at all
  bool message;
};

TEST_F(UninstallStartupTest, RunsThatCannotStartSayWhyAndEndWithDataMissing) {
  Settings no_paths;
  no_paths.with_paths_record = false;
  Settings quiet_mode = no_paths;
  quiet_mode.mode = k_mode_background_uninstall;
  const std::string complete = testing::uninst_dat_bytes(Settings{}.text(), "", "");
  const FailureCase cases[] = {
      {"no argument", {"-"}, complete, true},
      {"only the install directory", {k_install_dir}, complete, true},
      {"no uninst.dat", {""}, "-", true},
      {"uninst.dat without sections", {""}, "{MZ-image", true},
      {"settings section cut off",
       {""},
       complete.substr(0, complete.find(package::k_uninst_ini_end)),
       true},
      {"settings without the recorded paths",
       {""},
       testing::uninst_dat_bytes(no_paths.text(), "", ""),
       true},
      {"data gone, default background switch", {"", "-hp"}, "-", false},
      {"damaged settings of a background uninstall",
       {""},
       testing::uninst_dat_bytes(quiet_mode.text(), "", ""),
       false},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::UninstallFixture run;
    if (c.uninst_dat != "-")
      run.fake.files.write_text(k_install_dir + "\\uninst.dat", c.uninst_dat);
    run.fake.files.write_text(k_install_dir + "\\a.txt", "user data");
    if (c.arguments.front() == "-") {
      run.state.launch_args.clear();
    } else if (c.arguments.front().empty()) {
      run.set_arguments({c.arguments.begin() + 1, c.arguments.end()});
    } else {
      run.state.launch_args = c.arguments;
    }
    EXPECT_EQ(run.ends([&] { setup_uninstall_mode(run.context, {}); }),
              common::k_exit_uninstall_data_missing);
    const auto& boxes = run.fake.interaction.message_boxes;
    ASSERT_EQ(boxes.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(boxes[0].text, k_text_data_missing);
    }
    EXPECT_TRUE(run.fake.files.exists(k_install_dir + "\\a.txt"));
    EXPECT_TRUE(run.window().message_windows.empty());
    EXPECT_FALSE(run.fake.files.exists(run.work_dir + "\\uninst.ini"));
  }
}

TEST_F(UninstallStartupTest, AProductNameThatIsNoFolderNameKeepsTheConfigurationInTheWorkDir) {
  // Joined to the temporary folder, the empty name would give that folder itself and the second
  // name would climb out of it. The third is a full path of its own. In each case the
  // configuration goes to the config folder in the work directory.
  for (const std::string name : {"", "..\\..\\Windows", "C:\\Evil"}) {
    SCOPED_TRACE(name);
    testing::UninstallFixture run;
    Settings settings;
    settings.product = name;
    StoredFiles stored;
    stored.var_data = "vars";
    run.write_uninst_dat(settings, stored);
    run.set_arguments();
    EXPECT_FALSE(run.ends([&] { setup_uninstall_mode(run.context, {}); }));
    EXPECT_EQ(run.state.config_dir, run.work_dir + "\\config\\");
    EXPECT_EQ(run.fake.files.read_text(run.work_dir + "\\config\\var_data.ini"), "vars");
    // This is where the file would land if the empty name were simply appended.
    EXPECT_FALSE(run.fake.files.exists(run.fake.files.temp_folder() + "var_data.ini"));
  }
}

}  // namespace
}  // namespace jev::uninstall
