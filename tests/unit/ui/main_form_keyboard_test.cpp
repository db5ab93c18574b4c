// The wizard as a person uses it, over the fake platform: clicks hit-tested at points, the
// keyboard on each page, the close question on the finish page, and layouts in which every
// text can be read.
#include <gtest/gtest.h>

#include "platform/window_hit_test.h"
#include "ui/main_form.h"
#include "ui/ui_names.h"
#include "unit/ui/ui_fixture.h"

namespace jev::ui {
namespace {

using platform::Key;
using platform::fake::k_id_no;
using platform::fake::k_id_yes;
using platform::fake::ProcessExit;

class MainFormKeyboardTest : public testing::MainFormFixture, public ::testing::Test {
 protected:
  void SetUp() override {
    main.apply_initial_layout();
    for (const char* name : {k_install_button, k_install_button_2, k_finish_button}) {
      form().on(name, ControlEvent::click, [this, name] { pressed.push_back(name); });
    }
  }
  Form& form() { return main.form(); }
  void key(Key k) { window().events->on_key(k); }
  // The middle of a control as the window draws it.
  std::pair<int, int> middle(const char* name) {
    const Rect r = drawn(name).screen;
    return {r.x + r.width / 2, r.y + r.height / 2};
  }

  std::vector<std::string> pressed;
};

TEST_F(MainFormKeyboardTest, MiddleOfTheLicenceLinkOpensTheLicenceAndLeavesTheBox) {
  for (bool agreed : {false, true}) {
    form().set_checked(k_licence_box, agreed);
    const auto [x, y] = middle(k_licence_link);
    EXPECT_EQ(window().click_at(x, y), k_licence_link);
    EXPECT_TRUE(form().visible(k_licence_edit));
    EXPECT_EQ(form().checked(k_licence_box), agreed);
    main.close_licence();
  }
  // The box's own part still ticks it.
  const Rect box = drawn(k_licence_box).screen;
  EXPECT_EQ(window().click_at(box.x + 8, box.y + box.height / 2), k_licence_box);
  EXPECT_FALSE(form().checked(k_licence_box));
  EXPECT_FALSE(form().visible(k_licence_edit));
}

TEST_F(MainFormKeyboardTest, TabOrderOfEachPage) {
  const std::vector<std::string> page1{k_install_button, k_licence_box, k_licence_link,
                                       k_custom_button};
  EXPECT_EQ(form().focus_order(), page1);
  main.show_page(2);
  EXPECT_EQ(form().focus_order(),
            (std::vector<std::string>{k_path_edit, k_browse_button, k_desktop_box, k_start_menu_box,
                                      k_quick_launch_box, k_install_button_2, k_back_button}));
  main.show_page(3);
  EXPECT_TRUE(form().focus_order().empty());
  main.show_page(4);
  EXPECT_EQ(form().focus_order(), std::vector<std::string>{k_finish_button});
}

TEST_F(MainFormKeyboardTest, EnterWithNothingFocusedPressesThePageButton) {
  key(Key::enter);
  main.show_page(2);
  key(Key::enter);
  main.show_page(3);
  key(Key::enter);  // nothing to press while installing
  main.show_page(4);
  key(Key::enter);
  EXPECT_EQ(pressed,
            (std::vector<std::string>{k_install_button, k_install_button_2, k_finish_button}));
}

TEST_F(MainFormKeyboardTest, KeyboardOnlyThroughTheLicenceAndBack) {
  key(Key::tab);
  key(Key::tab);
  ASSERT_EQ(form().focused(), k_licence_box);
  key(Key::space);
  EXPECT_TRUE(form().checked(k_licence_box));
  key(Key::tab);
  ASSERT_EQ(form().focused(), k_licence_link);
  key(Key::enter);
  EXPECT_TRUE(form().visible(k_licence_edit));
  EXPECT_TRUE(form().checked(k_licence_box)) << "opening the licence changes no consent";
  EXPECT_EQ(form().focus_order(),
            (std::vector<std::string>{k_licence_edit, k_licence_close_button}));
  key(Key::escape);  // closes the view, asks nothing
  EXPECT_FALSE(form().visible(k_licence_edit));
  EXPECT_TRUE(fake.interaction.message_boxes.empty());
  EXPECT_EQ(form().focused(), k_licence_link) << "the focus is back where it was";
  key(Key::space);
  key(Key::enter);  // Enter in the view: its close button
  EXPECT_FALSE(form().visible(k_licence_edit));
  key(Key::back_tab);
  key(Key::back_tab);
  key(Key::enter);
  EXPECT_EQ(pressed, std::vector<std::string>{k_install_button});
}

TEST_F(MainFormKeyboardTest, EscapeAsksTheCloseQuestion) {
  fake.interaction.message_box_answers = {k_id_no};
  key(Key::escape);
  ASSERT_EQ(fake.interaction.message_boxes.size(), 1u);
  EXPECT_FALSE(fake.system.exit_code.has_value());
  EXPECT_TRUE(form().visible(k_install_button));
}

// However the finish page is closed, a complete install ends with 0, and the question says
// that the install is complete.
TEST_F(MainFormKeyboardTest, ClosingTheFinishPageEndsWithZero) {
  const std::string done_question =
      "\xD2\xD1\xCD\xEA\xB3\xC9\xB0\xB2\xD7\xB0 App1.0\xA3\xAC\xCA\xC7\xB7\xF1\xCD\xCB\xB3\xF6"
      "\xA3\xBF";  // 已完成安装 App1.0，是否退出？
  const struct {
    const char* how;
    std::function<void(MainFormFixture&)> close;
  } ways[] = {
      {"close button",
       [](MainFormFixture& f) {
         f.window().events->on_control_event(k_close_button, ControlEvent::click);
       }},
      {"system close (Alt+F4)", [](MainFormFixture& f) { f.window().events->on_close_request(); }},
      {"Esc", [](MainFormFixture& f) { f.window().events->on_key(Key::escape); }},
  };
  for (const auto& way : ways) {
    MainFormFixture f;
    f.main.apply_initial_layout();
    f.main.set_cancel_exit_code(3);
    f.state.product_name = "App";
    f.state.product_version = "1.0";
    f.main.show_page(3);
    f.main.set_install_complete();
    f.main.show_page(4);
    f.fake.interaction.message_box_answers = {k_id_no, k_id_yes};
    way.close(f);
    EXPECT_FALSE(f.fake.system.exit_code.has_value()) << way.how << ": answered No";
    EXPECT_THROW(way.close(f), ProcessExit) << way.how;
    EXPECT_EQ(f.fake.system.exit_code, 0) << way.how;
    ASSERT_EQ(f.fake.interaction.message_boxes.size(), 2u) << way.how;
    EXPECT_EQ(f.fake.interaction.message_boxes[1].text, done_question) << way.how;
  }
}

// A real child window (the edit boxes) always sits above the drawn controls: none of them may
// lie under an edit box, or its text cannot be read.
TEST_F(MainFormKeyboardTest, NothingDrawnLiesUnderAnEditBox) {
  const auto overlap = [](const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
  };
  const auto check = [&](const char* view) {
    for (const auto& [name, edit] : window().controls) {
      if (edit.kind != ControlKind::edit || !edit.visible) continue;
      for (const auto& [other_name, other] : window().controls) {
        if (!other.visible || !platform::is_drawn_kind(other.kind) ||
            other.kind == ControlKind::group) {
          continue;
        }
        EXPECT_FALSE(overlap(edit.screen, other.screen)) << view << ": " << other_name;
      }
    }
  };
  state.ml_settings[2] = "\xA3\xA1";  // the notice of page 2 shown
  main.show_page(2);
  ASSERT_TRUE(form().visible(k_notice_label));
  check("page 2");
  main.show_page(1);
  main.open_licence();
  check("licence view");
}

TEST_F(MainFormKeyboardTest, StatusLabelHasRoomForAThreeLineFailureAboveTheBar) {
  const Rect label = drawn(k_status_label).screen;
  const Rect bar = drawn(k_progress_bar).screen;
  EXPECT_TRUE(drawn(k_status_label).text_bottom);
  EXPECT_LE(label.y + label.height, bar.y);
  EXPECT_GE(label.height, 3 * 16) << "three lines of the 9-point face";
  EXPECT_GE(label.y, 282) << "inside the page area";
}

}  // namespace
}  // namespace jev::ui
