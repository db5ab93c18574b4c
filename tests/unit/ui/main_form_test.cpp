// The main form over the fake platform: its controls, the page switch, the initial layout,
// the licence view, the progress display, the close question and the window events.
#include "ui/main_form.h"

#include <gtest/gtest.h>

#include "ui/ui_names.h"
#include "unit/ui/ui_fixture.h"

namespace jev::ui {
namespace {

using platform::fake::k_id_no;
using platform::fake::k_id_yes;
using platform::fake::ProcessExit;
using testing::MainFormFixture;

// The messages for the plug-ins are GBK, so their fixed parts are written as bytes, with the
// readable text beside them.
const std::string k_comma = "\xA3\xAC";                // ，
const std::string k_int = "\xD5\xFB\xCA\xFD\xD0\xCD";  // 整数型
const std::string k_dots = "\xA1\xAD\xA1\xAD";         // ……
// Builds one field of a message: label, type and value, joined by full-width commas. The label is
// often empty, which leaves the line starting with a comma.
std::string line(const std::string& label, const std::string& value) {
  return label + k_comma + k_int + k_comma + value;
}
// The text announced after a page switch. It is the same for each page and does not carry the page
// number, so the tests tell switches apart by counting the messages.
const std::string k_page_shown = line("", "1001") + "\r\n" + line("", "0") + "\r\n";

// The layout is applied before each test, and that already sends one page message. Tests on `sent`
// therefore either clear it first or count from one.
class MainFormTest : public MainFormFixture, public ::testing::Test {
 protected:
  void SetUp() override { main.apply_initial_layout(); }
  Form& form() { return main.form(); }
  // Visibility of several controls at once, for compact expectations.
  std::vector<bool> shown(std::initializer_list<const char*> names) {
    std::vector<bool> out;
    for (const char* n : names) out.push_back(form().visible(n));
    return out;
  }
};

// Reads the form after the layout of SetUp has been applied, so the places are those in use at
// that point. The table is a selection; the total of 31 below notices a control that is added or
// lost outside it.
TEST_F(MainFormTest, FormHoldsEveryControlWithItsKindParentAndPlace) {
  struct Row {
    const char* name;
    ControlKind kind;
    const char* parent;
    Rect place;
  };
  const Row rows[] = {
      {k_close_button, ControlKind::picture_button, "", {564, 0, 25, 18}},
      {k_minimise_button, ControlKind::picture_button, "", {539, 0, 25, 18}},
      {k_page_container, ControlKind::tab, "", {-5, 282, 596, 195}},
      {k_install_button, ControlKind::button, k_page_container, {191, 32, 220, 67}},
      {k_custom_button, ControlKind::super_button, k_page_container, {479, 122, 107, 31}},
      {k_progress_bar, ControlKind::progress_bar, k_page_container, {31, 68, 537, 14}},
      {k_path_edit, ControlKind::edit, k_page_container, {24, 46, 470, 32}},
      {k_option_template, ControlKind::check_box, k_page_container, {40, 37, 296, 24}},
      {k_info_label, ControlKind::label, "", {117, 195, 382, 61}},
      {k_install_picture, ControlKind::picture, "", {184, 96, 87, 72}},
      {k_licence_edit, ControlKind::edit, k_licence_group, {33, 32, 144, 96}},
      {k_skin_frame, ControlKind::frame, "", {352, 64, 161, 80}},
  };
  for (const auto& row : rows) {
    // Ends the test on a missing control, because the checks below read through the pointer.
    const Control* c = form().find(row.name);
    ASSERT_NE(c, nullptr) << row.name;
    EXPECT_EQ(c->kind, row.kind) << row.name;
    EXPECT_EQ(c->parent, row.parent) << row.name;
    EXPECT_EQ(c->place, row.place) << row.name;
  }
  EXPECT_EQ(form().controls().size(), 31u);
  EXPECT_EQ(form().find(k_install_button_2)->style, k_style_blue_hot);
  // The progress timer has its period from the start, while the uninstall timer is created
  // stopped, with a period of 0.
  EXPECT_EQ(form().timer_period(k_timer_progress), 80u);
  EXPECT_EQ(form().timer_period(k_timer_uninstall), 0u);
  EXPECT_EQ(window().spec.place, (Rect{50, 50, 589, 438}));
}

// The long lists compare whole groups at once: page one is shown, and controls of the later pages
// and of the licence view are hidden.
TEST_F(MainFormTest, InitialLayoutShowsPageOneOnly) {
  EXPECT_EQ(form().find(k_skin_frame)->colour, 0x64808080u);
  EXPECT_EQ(form().place(k_decor_frame), (Rect{-10, 13, 700, 182}));
  EXPECT_EQ(form().place(k_licence_close_button), (Rect{260, 400, 78, 28}));
  EXPECT_TRUE(form().find(k_licence_edit)->multiline);
  EXPECT_EQ(shown({k_install_button, k_custom_button, k_licence_box, k_licence_link}),
            std::vector<bool>(4, true));
  EXPECT_EQ(shown({k_path_edit, k_back_button, k_notice_label, k_progress_bar, k_status_label,
                   k_finish_button, k_licence_edit, k_licence_close_button}),
            std::vector<bool>(8, false));
  // Controls outside the groups are never switched.
  EXPECT_EQ(shown({k_close_button, k_skin_frame, k_decor_frame}), std::vector<bool>(3, true));
  // Shown only by the program: the finish-option template, the uninstaller's finish button and
  // the message label.
  EXPECT_EQ(shown({k_option_template, k_uninstall_done_button, k_info_label}),
            std::vector<bool>(3, false));
  // The layout announces page one exactly once.
  EXPECT_EQ(sent, std::vector<std::string>{k_page_shown});
}

// Goes through the pages in order, each switch hiding what the page before it showed. The four
// messages are one from SetUp and three from the switches.
TEST_F(MainFormTest, PagesFollowOneAnother) {
  main.show_page(2);
  EXPECT_EQ(shown({k_install_button, k_path_edit, k_back_button, k_notice_label}),
            (std::vector<bool>{false, true, true, false}));
  main.show_page(3);
  EXPECT_EQ(
      shown({k_path_edit, k_install_button, k_progress_bar, k_status_label, k_install_picture}),
      (std::vector<bool>{false, false, true, true, true}));
  main.show_page(4);
  EXPECT_EQ(shown({k_progress_bar, k_finish_button}), (std::vector<bool>{false, true}));
  EXPECT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent.back(), k_page_shown);
}

// Going straight to page four does not hide page one, so both buttons show. A caller that wants
// the finish page alone has to come through the pages between, as the test above does.
TEST_F(MainFormTest, PageFourFromPageOneLeavesPageOneVisible) {
  main.show_page(4);
  EXPECT_EQ(shown({k_install_button, k_finish_button}), (std::vector<bool>{true, true}));
}

// The number is not checked before the announcement: the controls stay as they are, but a second
// message follows the one from SetUp.
TEST_F(MainFormTest, UnknownPageChangesNothingButIsAnnounced) {
  main.show_page(7);
  EXPECT_TRUE(form().visible(k_install_button));
  EXPECT_EQ(sent.size(), 2u);
}

// The setting must be the full-width ！ in GBK; the ASCII ! does not count, nor does an empty or
// other text.
TEST_F(MainFormTest, NoticeLabelOnPageTwoOnlyForFullWidthExclamation) {
  const struct {
    const char* fb;
    bool shown;
  } cases[] = {{"\xA3\xA1", true}, {"!", false}, {"", false}, {"s", false}};
  for (const auto& c : cases) {
    // Returns to page one so that each value is tried on a new entry to page two. The setting is
    // written before that switch, which is when it takes effect.
    main.show_page(1);
    state.ml_settings[2] = c.fb;
    main.show_page(2);
    EXPECT_EQ(form().visible(k_notice_label), c.shown) << c.fb;
  }
}

// The group is already visible, so its controls send no updates, and the single one counted is the
// redraw of the skin frame.
TEST_F(MainFormTest, GroupSwitchRedrawsTheSkinSurface) {
  const auto before = window().updates.size();
  main.set_group_visible(k_prefix_page1, true);  // nothing changes but the surface
  ASSERT_EQ(window().updates.size(), before + 1);
  EXPECT_EQ(window().updates.back().name, k_skin_frame);
}

// Both buttons ask the plug-ins before the page changes. The question carries 1 for going forward
// and -1 for going back.
TEST_F(MainFormTest, CustomInstallAndBackAskThePlugins) {
  sent.clear();
  window().events->on_control_event(k_custom_button, ControlEvent::click);
  // The question comes first, and the page message follows because nobody refused.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], line("\xCF\xFB\xCF\xA2", "1002") + "\r\n" +
                         line("\xB2\xCE\xCA\xFD\xD2\xBB", "0") + "\r\n" +
                         line("\xB2\xCE\xCA\xFD\xB6\xFE", "1") + "\r\n");
  EXPECT_TRUE(form().visible(k_path_edit));
  // One answer for each plug-in. 1 refuses, while -1 and 0 let the step go on, so a single refusal
  // is enough to stay on the page.
  answers = {-1, 1};  // the second plug-in refuses
  window().events->on_control_event(k_back_button, ControlEvent::click);
  // The question is still the last message, which shows that no page switch was announced after
  // the refusal.
  EXPECT_NE(sent.back().find(line("\xB2\xCE\xCA\xFD\xB6\xFE", "-1")), std::string::npos);
  EXPECT_TRUE(form().visible(k_path_edit));
  answers = {-1, 0};
  window().events->on_control_event(k_back_button, ControlEvent::click);
  EXPECT_FALSE(form().visible(k_path_edit));
  EXPECT_TRUE(form().visible(k_install_button));
}

TEST_F(MainFormTest, LicenceViewOpensAndCloses) {
  window().events->on_control_event(k_licence_link, ControlEvent::press);
  EXPECT_EQ(shown({k_install_button, k_licence_box, k_licence_edit, k_licence_close_button}),
            (std::vector<bool>{false, false, true, true}));
  EXPECT_EQ(form().place(k_licence_edit), (Rect{0, 0, 552, 326}));
  EXPECT_EQ(form().place(k_licence_group), (Rect{16, 64, 552, 368}));
  EXPECT_EQ(drawn(k_licence_edit).screen, (Rect{16, 64, 552, 326}));
  window().events->on_control_event(k_licence_close_button, ControlEvent::click);
  EXPECT_EQ(shown({k_install_button, k_licence_box, k_licence_edit, k_licence_close_button}),
            (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(form().place(k_licence_group), (Rect{16, 64, 552, 368}));
}

// Closing must bring back what was visible when the view opened and not the whole of page one, or
// a control hidden by the configuration would reappear.
TEST_F(MainFormTest, ClosingTheLicenceShowsOnlyWhatWasVisibleBefore) {
  form().set_visible(k_custom_button, false);  // the configuration hid the custom install
  window().events->on_control_event(k_licence_link, ControlEvent::press);
  EXPECT_FALSE(form().visible(k_install_button));
  window().events->on_control_event(k_licence_close_button, ControlEvent::click);
  EXPECT_EQ(shown({k_install_button, k_licence_box, k_licence_link, k_custom_button}),
            (std::vector<bool>{true, true, true, false}));
  EXPECT_FALSE(drawn(k_custom_button).visible);
  // Opened and closed again: the same.
  window().events->on_control_event(k_licence_link, ControlEvent::press);
  window().events->on_control_event(k_licence_close_button, ControlEvent::click);
  EXPECT_FALSE(form().visible(k_custom_button));
  EXPECT_TRUE(form().visible(k_install_button));
}

// The timer copies the shared state to the form, and the status text decides whether it does
// anything: with an empty text the tick still runs, but a progress of 40 is not shown.
TEST_F(MainFormTest, ProgressTickCopiesStatusAndProgress) {
  form().set_caption(k_status_label, "old");
  state.install_progress = 40;
  EXPECT_EQ(windows.tick_period(80), 1);
  EXPECT_EQ(form().value(k_progress_bar), 0) << "idle while the status text is empty";
  EXPECT_EQ(form().caption(k_status_label), "old");

  state.install_status_text = "a.txt";
  windows.tick_period(80);
  EXPECT_EQ(form().value(k_progress_bar), 40);
  EXPECT_EQ(drawn(k_status_label).caption, "a.txt");
  EXPECT_GE(fake.pump.count, 1) << "pending messages run before the status line";

  // At 100 the tick copies neither the bar nor the text, so both keep the values of the last tick
  // before it.
  state.install_progress = 100;
  state.install_status_text = "b.txt";
  windows.tick_period(80);
  EXPECT_EQ(form().value(k_progress_bar), 40);
  EXPECT_EQ(form().caption(k_status_label), "a.txt");
}

// While the window is minimised, the tick still moves the bar to 55 but leaves the status line
// alone, although there is a new text.
TEST_F(MainFormTest, MinimisedWindowUpdatesTheBarButNotTheStatus) {
  window().events->on_control_event(k_minimise_button, ControlEvent::click);
  EXPECT_TRUE(window().minimised);
  state.install_status_text = "a.txt";
  state.install_progress = 55;
  windows.tick_period(80);
  EXPECT_EQ(form().value(k_progress_bar), 55);
  EXPECT_EQ(form().caption(k_status_label), "");
}

// Here the two fields are joined by …… and there is no line break at the end, unlike the page
// message. The second field carries the new window state, 2 for minimised.
TEST_F(MainFormTest, PlacementChangeRedrawsAndAnnouncesTheState) {
  sent.clear();
  window().events->on_placement_changed(platform::k_show_minimised);
  EXPECT_EQ(sent, std::vector<std::string>{line("", "1004") + k_dots + line("", "2")});
  EXPECT_EQ(window().updates.back().name, k_skin_frame);
}

// Entering the path box sets the text pointer and leaving it restores the arrow.
TEST_F(MainFormTest, PointerAndDragEvents) {
  window().events->on_control_event(k_path_edit, ControlEvent::enter);
  EXPECT_EQ(window().pointer, platform::Pointer::ibeam);
  window().events->on_control_event(k_path_edit, ControlEvent::leave);
  EXPECT_EQ(window().pointer, platform::Pointer::arrow);
  // The path box gets no leave event this time, so entering the link has to set the arrow by
  // itself.
  window().events->on_control_event(k_path_edit, ControlEvent::enter);
  window().events->on_control_event(k_licence_link, ControlEvent::enter);
  EXPECT_EQ(window().pointer, platform::Pointer::arrow);
  window().events->on_control_event(k_install_picture, ControlEvent::press);
  window().events->on_control_event(k_info_label, ControlEvent::press);
  // One drag for each press: the picture and the label both let the user move the window.
  EXPECT_EQ(window().drags, 2);
}

// Declining is also announced: the plug-ins get 1003 with 0, and the program goes on.
TEST_F(MainFormTest, CloseAnsweredNoKeepsTheWindow) {
  state.product_name = "App";
  state.product_version = "1.0";
  form().set_title("App1.0");
  fake.interaction.message_box_answers = {k_id_no};
  sent.clear();
  window().events->on_close_request();
  ASSERT_EQ(fake.interaction.message_boxes.size(), 1u);
  const auto& box = fake.interaction.message_boxes[0];
  EXPECT_EQ(box.text,
            "\xB5\xB1\xC7\xB0\xCE\xB4\xCD\xEA\xB3\xC9\xB0\xB2\xD7\xB0 App1.0"
            "\xA3\xAC\xCA\xC7\xB7\xF1\xCD\xCB\xB3\xF6\xB0\xB2\xD7\xB0\xA3\xBF");
  EXPECT_EQ(box.caption, "App1.0");
  // 0x34 is a question with Yes and No buttons (0x04) and the warning icon (0x30).
  EXPECT_EQ(box.style, 0x34u);
  EXPECT_EQ(windows.beeps, 1);
  EXPECT_EQ(sent, std::vector<std::string>{line("", "1003") + k_dots + line("", "0")});
  EXPECT_FALSE(fake.system.exit_code.has_value());
}

// The close button takes the same path as a close request. The fake ends the process by throwing,
// so the code after the exit does not run and the test can look at the exit code. The plug-ins are
// told first, with 1 for yes.
TEST_F(MainFormTest, CloseAnsweredYesEndsTheProgramWithTheCancelCode) {
  fake.interaction.message_box_answers = {k_id_yes};
  main.set_cancel_exit_code(5);
  EXPECT_THROW(window().events->on_control_event(k_close_button, ControlEvent::click), ProcessExit);
  EXPECT_EQ(fake.system.exit_code, 5);
  EXPECT_EQ(sent.back(), line("", "1003") + k_dots + line("", "1"));
}

// The clean-up goes by the paths recorded in the state and not by what the temporary folder
// contains, so user.txt stays. With no cancel code set, the default one is used.
TEST_F(MainFormTest, CancelRemovesWhatThisRunMadeInTheTemporaryFolder) {
  // The close question can come while the configuration (with the payload password in clear)
  // is still unpacked, or while a payload copy waits for the install.
  const std::string temp = fake.files.temp_folder();
  // The folder is recorded with its final backslash and removed together with data.ini inside it.
  state.made_config_dir = temp + "1.tmp\\";
  ASSERT_TRUE(fake.files.write_text(temp + "1.tmp\\data.ini", "safe=secret"));
  ASSERT_TRUE(fake.files.write_text(temp + "2.tmp.7zjev", "7z"));
  state.made_temp_files = {temp + "2.tmp.7zjev"};
  ASSERT_TRUE(fake.files.write_text(temp + "user.txt", "not ours"));
  fake.interaction.message_box_answers = {k_id_yes};
  EXPECT_THROW(window().events->on_close_request(), ProcessExit);
  EXPECT_EQ(fake.system.exit_code, k_exit_cancelled_default);
  EXPECT_FALSE(fake.files.exists(temp + "1.tmp"));
  EXPECT_FALSE(fake.files.exists(temp + "2.tmp.7zjev"));
  EXPECT_TRUE(fake.files.exists(temp + "user.txt"));
}

// The user's yes is not the last word: a plug-in answering 1 keeps the program running, so no exit
// is thrown here.
TEST_F(MainFormTest, CloseAnsweredYesRefusedByAPlugin) {
  fake.interaction.message_box_answers = {k_id_yes};
  answers = {1};
  window().events->on_close_request();
  EXPECT_FALSE(fake.system.exit_code.has_value());
}

// In uninstall mode there is no question, and the exit code is 0 instead of the cancel code.
TEST_F(MainFormTest, CloseInUninstallModeAsksNothing) {
  state.run_mode = config::k_mode_uninstall;
  EXPECT_THROW(window().events->on_close_request(), ProcessExit);
  EXPECT_TRUE(fake.interaction.message_boxes.empty());
  EXPECT_EQ(fake.system.exit_code, 0);
}

// The number is handed over through the caption of a message window, written in decimal after the
// prefix, so another program can read it from there.
TEST_F(MainFormTest, PublishedCallbackWindowCaption) {
  main.publish_callback(k_host_callback_prefix, 4198400);
  EXPECT_EQ(window().message_windows,
            std::vector<std::string>{"\xB1\xB8\xD3\xC3\xB5\xC4\xB4\xAB\xB5\xDD\xCF\xFB\xCF\xA2"
                                     "I_4198400"});
}

}  // namespace
}  // namespace jev::ui
