// The finish page's option boxes and the finish button over the fake platform.
#include "install/finish_page.h"

#include <gtest/gtest.h>

#include "install/install_texts.h"
#include "unit/install/wizard_fixture.h"

namespace jev::install {
namespace {

// Shows the finish page, reads the option boxes it builds from state.finish_options, then ends the
// wizard by the finish button or a close request. show_finish_page must run first, since it fills
// finish_option_boxes, whose names the tests use to look up each box on the form. What was started
// is read from fake.processes.calls, and how the program ended from exit_code.
class FinishPageTest : public testing::WizardFixture, public ::testing::Test {};

TEST_F(FinishPageTest, OneBoxPerOptionAtItsPlace) {
  // The third field decides whether the box is shown and the fourth its tick: 0 and 1 give a
  // ticked box, -1 an unticked one. A hidden option still gets a box and keeps its tick.
  state.finish_options = {{"Run", "\"C:\\App\\a.exe\"", true, 0},
                          {"Hidden", "x", false, 1},
                          {"Site", "http://example.com", true, -1}};
  show_finish_page(context);
  ASSERT_EQ(state.finish_option_boxes.size(), 3u);
  // Boxes follow each other 26 pixels apart, and the hidden second one still takes its place: 308,
  // 334, 360.
  const int tops[] = {308, 334, 360};
  for (int i = 0; i < 3; ++i) {
    const std::string& box = state.finish_option_boxes[i];
    EXPECT_EQ(form().place(box).x, 40);
    EXPECT_EQ(form().place(box).y, tops[i]);
  }
  EXPECT_TRUE(form().checked(state.finish_option_boxes[0]));
  EXPECT_FALSE(form().visible(state.finish_option_boxes[1]));
  EXPECT_TRUE(form().checked(state.finish_option_boxes[1]));
  EXPECT_FALSE(form().checked(state.finish_option_boxes[2]));
  EXPECT_FALSE(form().visible(ui::k_option_template));
  testing::WizardFixture moved;
  moved.state.finish_options_top = 10;
  moved.state.finish_options = {{"A", "a", true, 0}};
  show_finish_page(moved.context);
  EXPECT_EQ(moved.form().place(moved.state.finish_option_boxes[0]).y, 186);
}

TEST_F(FinishPageTest, CustomFinishTextWins) {
  state.info_texts[0] = "Done!";
  show_finish_page(context);
  EXPECT_EQ(form().caption(ui::k_info_label), "Done!");
  EXPECT_TRUE(form().visible(ui::k_info_label));
}

TEST_F(FinishPageTest, FinishStartsTickedOptionsThroughTheShellThenEnds) {
  state.install_path = "C:\\App";
  // The ** pairs act as quotes, so the space in "a b.exe" stays in the file name and just /s
  // becomes the parameters.
  state.finish_options = {{"Run", "**%InstallPath%\\a b.exe** /s", true, 0},
                          {"No", "C:\\no.exe", true, -1}};
  show_finish_page(context);
  run([this] { on_finish_clicked(context); });
  EXPECT_EQ(exit_code, 0);
  ASSERT_EQ(fake.processes.calls.size(), 1u);
  const auto& call = fake.processes.calls[0];
  EXPECT_TRUE(call.shell);
  EXPECT_EQ(call.file, "C:\\App\\a b.exe");
  EXPECT_EQ(call.parameters, "/s");
  EXPECT_EQ(call.directory, "C:\\App");
  EXPECT_FALSE(call.wait);
}

TEST_F(FinishPageTest, ClosingTheFinishPageEndsWithZeroAndStartsNoOption) {
  // A code that differs from 0 shows that closing a completed install does not report a cancel.
  main.set_cancel_exit_code(3);
  state.finish_options = {{"Run", "C:\\a.exe", true, 0}};
  EXPECT_FALSE(main.install_complete());
  show_finish_page(context);
  EXPECT_TRUE(main.install_complete());
  fake.interaction.message_box_answers = {platform::fake::k_id_yes};
  run([this] { main.on_close_request(); });
  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(fake.processes.calls.empty()) << "only the finish button starts the options";
}

TEST_F(FinishPageTest, FinishWithEverythingUntickedEndsAtOnce) {
  state.finish_options = {{"Run", "C:\\a.exe", true, 0}};
  show_finish_page(context);
  // The tick is removed after the page is shown, so the button must read the box and not the
  // option's starting value.
  form().set_checked(state.finish_option_boxes[0], false);
  run([this] { on_finish_clicked(context); });
  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(fake.processes.calls.empty());
}

}  // namespace
}  // namespace jev::install
