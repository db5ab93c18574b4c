// The install button's checks and the install sequence over the fake platform: what refuses an
// install (and how a background install then ends), the password prompt, the test run, the
// failures that stop the sequence, and the ends of a background or finish-less install.
#include "install/install_sequence.h"

#include <gtest/gtest.h>

#include "install/exit_codes.h"
#include "install/finish_page.h"
#include "install/install_texts.h"
#include "unit/install/wizard_fixture.h"

namespace jev::install {
namespace {

using archive::ErrorKind;

class InstallSequenceTest : public testing::WizardFixture, public ::testing::Test {
 protected:
  void click() {
    run([this] { on_install_clicked(context); });
  }
  bool extracted() const { return !library.command_lines.empty(); }
};

TEST_F(InstallSequenceTest, CompletedInstallShowsTheFinishPage) {
  state.safe_password = "pw";
  click();
  EXPECT_FALSE(exit_code);
  ASSERT_EQ(library.command_lines.size(), 1u);
  EXPECT_EQ(library.command_lines[0],
            "x  \"C:\\pkg\\setup.exe\" -hide -y \"C:\\App\\\" * -p\"pw\"");
  EXPECT_EQ(library.checked, std::vector<std::string>{"C:\\pkg\\setup.exe|pw"});
  EXPECT_TRUE(form().visible(ui::k_finish_button));
  EXPECT_EQ(form().caption(ui::k_info_label), std::string(k_text_install_done) + "App 1.0");
  EXPECT_EQ(form().value(ui::k_progress_bar), 100);
  EXPECT_EQ(state.install_progress, 100);
}

TEST_F(InstallSequenceTest, RefusalsWriteNothingAndEndABackgroundInstall) {
  struct Case {
    const char* what;
    std::function<void(WizardFixture&)> set_up;
    const char* message;  // expected message box text, or null for none
  };
  const Case cases[] = {
      {"licence unticked", [](WizardFixture& w) { w.form().set_checked(ui::k_licence_box, false); },
       nullptr},
      {"empty path", [](WizardFixture& w) { w.form().set_caption(ui::k_path_edit, ""); },
       k_text_fill_path},
      {"Chinese path refused",
       [](WizardFixture& w) {
         w.state.ml_settings[0] = k_true;
         w.form().set_caption(ui::k_path_edit, "C:\\\xC8\xED\xBC\xFE");
       },
       k_text_path_has_chinese},
      {"required entry missing",
       [](WizardFixture& w) { w.state.ml_settings[1] = std::string(k_true) + ",app.exe"; },
       k_text_path_wrong},
      {"password cancelled",
       [](WizardFixture& w) { w.state.install_password = common::md5_hex("secret"); }, nullptr},
      {"password wrong",
       [](WizardFixture& w) {
         w.state.install_password = common::md5_hex("secret");
         w.fake.interaction.input_box_answers.push_back("nope");
       },
       nullptr},
  };
  for (const char* mode : {k_mode_normal, k_mode_direct, k_mode_background}) {
    for (const Case& c : cases) {
      testing::WizardFixture w;
      w.state.install_mode = mode;
      c.set_up(w);
      w.run([&w] { on_install_clicked(w.context); });
      const bool background = std::string(mode) == k_mode_background;
      EXPECT_TRUE(w.library.command_lines.empty()) << c.what;
      EXPECT_TRUE(w.library.checked.empty()) << c.what;
      EXPECT_FALSE(w.form().visible(ui::k_progress_bar)) << c.what;
      EXPECT_EQ(w.exit_code, background ? std::optional<int>(k_exit_cannot_start) : std::nullopt)
          << c.what << " in mode " << mode;
      if (c.message) {
        ASSERT_EQ(w.fake.interaction.message_boxes.size(), 1u) << c.what;
        EXPECT_EQ(w.fake.interaction.message_boxes[0].text, c.message) << c.what;
      } else {
        EXPECT_TRUE(w.fake.interaction.message_boxes.empty()) << c.what;
      }
    }
  }
}

TEST_F(InstallSequenceTest, PathRulesAcceptWhatTheyAllow) {
  state.ml_settings[1] = std::string(k_true) + ",app.exe";
  fake.files.write_text("C:\\App\\app.exe", "x");
  click();
  EXPECT_TRUE(extracted());
  testing::WizardFixture other;
  other.state.ml_settings[1] = "yes,app.exe";  // only "真" before the comma asks for the entry
  other.run([&other] { on_install_clicked(other.context); });
  EXPECT_FALSE(other.library.command_lines.empty());
}

TEST_F(InstallSequenceTest, RightPasswordBecomesThePayloadPassword) {
  state.safe_password = "from-safe";
  state.install_password = common::md5_hex("secret");
  fake.interaction.input_box_answers.push_back("secret");
  click();
  ASSERT_EQ(fake.interaction.input_boxes.size(), 1u);
  EXPECT_TRUE(fake.interaction.input_boxes[0].masked);
  EXPECT_EQ(fake.interaction.input_boxes[0].prompt, k_text_password_prompt);
  ASSERT_EQ(library.command_lines.size(), 1u);
  EXPECT_NE(library.command_lines[0].find("-p\"secret\""), std::string::npos);
  EXPECT_EQ(state.payload_password, "secret");
}

TEST_F(InstallSequenceTest, PathIsNormalisedAndTheCommandLinePathWins) {
  form().set_caption(ui::k_path_edit, "c:\\program files\\app\\");
  click();
  EXPECT_EQ(state.install_path, "C:\\program files\\app");
  testing::WizardFixture other;
  other.state.cmdline_install_path = "d:\\From\\Switch\\";
  other.run([&other] { on_install_clicked(other.context); });
  EXPECT_EQ(other.state.install_path, "D:\\From\\Switch");
}

TEST_F(InstallSequenceTest, TestRunExtractsNothingAndShowsPageFour) {
  state.launch_args = {"test"};
  click();
  EXPECT_FALSE(exit_code);
  EXPECT_FALSE(extracted());
  EXPECT_TRUE(library.checked.empty());
  EXPECT_TRUE(form().visible(ui::k_finish_button));
}

TEST_F(InstallSequenceTest, BackgroundAndFinishlessInstallsEndWithSuccess) {
  state.install_mode = k_mode_background;
  click();
  EXPECT_EQ(exit_code, k_exit_success);
  EXPECT_TRUE(extracted());
  testing::WizardFixture hidden_finish;
  hidden_finish.state.finish_page_state = -1;
  hidden_finish.run([&] { on_install_clicked(hidden_finish.context); });
  EXPECT_EQ(hidden_finish.exit_code, k_exit_success);
}

TEST_F(InstallSequenceTest, DamagedPayloadIsRefusedBeforeAnythingIsWritten) {
  for (const char* mode : {k_mode_normal, k_mode_background}) {
    testing::WizardFixture w;
    w.state.install_mode = mode;
    w.library.check_result = {2, "", ErrorKind::damaged, "truncated"};
    w.run([&w] { on_install_clicked(w.context); });
    EXPECT_TRUE(w.library.command_lines.empty());
    EXPECT_EQ(w.exit_code, k_exit_package_damaged);
    EXPECT_FALSE(w.form().visible(ui::k_finish_button));
    const bool background = std::string(mode) == k_mode_background;
    ASSERT_EQ(w.fake.interaction.message_boxes.size(), background ? 0u : 1u);
    if (!background) {
      EXPECT_EQ(w.fake.interaction.message_boxes[0].text.rfind(k_text_package_damaged, 0), 0u);
    }
    EXPECT_EQ(w.form().caption(ui::k_status_label).rfind(k_text_package_damaged, 0), 0u);
  }
}

TEST_F(InstallSequenceTest, FailedExtractionStopsTheSequenceAndSaysWhatFailed) {
  bool later_step_ran = false;
  context.create_shortcuts = [&] { later_step_ran = true; };
  state.post_install_programs.push_back({"\xD5\xE6", "C:\\x.exe", false, false});
  library.scripts.push_back(
      {{{"C:\\App\\a.txt", 10, 5}}, {2, "b.dat", ErrorKind::write_error, "disk full"}});
  click();
  EXPECT_EQ(exit_code, k_exit_install_failed);
  EXPECT_FALSE(later_step_ran);
  EXPECT_TRUE(fake.processes.calls.empty());
  EXPECT_FALSE(form().visible(ui::k_finish_button));
  ASSERT_EQ(fake.interaction.message_boxes.size(), 1u);
  const std::string& text = fake.interaction.message_boxes[0].text;
  EXPECT_EQ(text.rfind(k_text_install_failed, 0), 0u);
  EXPECT_NE(text.find(k_text_write_error), std::string::npos);
  EXPECT_NE(text.find("b.dat"), std::string::npos);
}

TEST_F(InstallSequenceTest, WrongPayloadPasswordIsAFailedInstallNotDamage) {
  state.install_mode = k_mode_background;
  library.check_result = {2, "", ErrorKind::wrong_password, "wrong password"};
  click();
  EXPECT_EQ(exit_code, k_exit_install_failed);
  EXPECT_TRUE(library.command_lines.empty());
}

TEST_F(InstallSequenceTest, ExceptionGroupsRunBeforeThePayloadWhichLeavesThemOut) {
  state.exception_list = "C:\\Fonts,-1\r\nf.ttf,0\r\n";
  click();
  ASSERT_EQ(library.command_lines.size(), 2u);
  EXPECT_NE(library.command_lines[0].find("\"C:\\Fonts\\\" \"f.ttf\""), std::string::npos);
  EXPECT_NE(library.command_lines[1].find("-x!\"f.ttf\""), std::string::npos);
}

TEST_F(InstallSequenceTest, ProgressPageWithAndWithoutInstallPicture) {
  state.installing_picture = {0xFF, 0xD8};
  show_progress_page(context);
  EXPECT_TRUE(form().visible(ui::k_install_picture));
  EXPECT_EQ(form().place(ui::k_install_picture), (ui::Rect{0, 0, 588, 300}));
  EXPECT_TRUE(form().visible(ui::k_progress_bar));
  testing::WizardFixture plain;
  show_progress_page(plain.context);
  EXPECT_FALSE(plain.form().has(ui::k_install_picture));
}

}  // namespace
}  // namespace jev::install
