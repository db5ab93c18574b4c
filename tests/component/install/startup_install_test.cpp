// The program from its start to the end of the install, over the fake platform, with a test
// run's configuration beside the executable and a recording archive library: the run mode, the
// pages filled from data.ini, direct and background installs started during the creation of
// the main form, and the exit codes they end with.
#include <gtest/gtest.h>

#include "app/program.h"
#include "install/exit_codes.h"
#include "install/install_texts.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/ui_fake_windows.h"
#include "ui/ui_names.h"
#include "unit/install/recording_library.h"

namespace jev::app {
namespace {

class StartupInstallTest : public ::testing::Test {
 protected:
  StartupInstallTest() {
    fake.apply_facts();
    fake.facts.own_path = "C:\\pkg\\setup.exe";
  }
  // data.ini beside the program: a test run reads its configuration from there.
  void configure(const std::string& mode, const std::string& more = "") {
    const std::string ini =
        std::string("[") + install::k_section_main + "]\r\n" + install::k_key_product_name +
        "=App\r\n" + install::k_key_product_version + "=2.0\r\n" + install::k_key_install_location +
        "=C:\\Target\r\n" + install::k_key_agree_default + "=" + install::k_true + "\r\n" +
        install::k_key_install_mode + "=" + mode + "\r\n" + install::k_key_show_finish + "=" +
        install::k_true + "\r\n" + more;
    fake.files.write_text("C:\\pkg\\data.ini", ini);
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
  install::testing::RecordingLibrary library;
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
  EXPECT_EQ(exit_code, install::k_exit_cannot_start);
}

TEST_F(StartupInstallTest, FileWithoutTagIsRunModeNone) {
  fake.files.write_text("C:\\pkg\\setup.exe", "MZ no sections here");
  start("");
  EXPECT_EQ(program->state().run_mode, config::k_mode_none);
  EXPECT_TRUE(library.command_lines.empty());
}

}  // namespace
}  // namespace jev::app
