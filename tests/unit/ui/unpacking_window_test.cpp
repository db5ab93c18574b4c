// The unpacking window: hidden until a non-zero percentage, its texts and title, the unzipped
// state, its place in the middle of the screen.
#include "ui/unpacking_window.h"

#include <gtest/gtest.h>

#include "platform/fake/ui_fake_windows.h"
#include "ui/ui_names.h"

namespace jev::ui {
namespace {

class UnpackingTest : public ::testing::Test {
 protected:
  // Opening happens here and not in the constructor because a fatal assertion needs a function
  // that returns void.
  void SetUp() override { ASSERT_TRUE(unpacking.open()); }
  platform::fake::FakeWindowRecord& window() { return *windows.windows.front(); }
  std::string text() { return unpacking.form()->caption(k_unpack_label_text); }

  platform::fake::FakeWindowSystem windows;
  // Declared after windows, which it refers to, so it is also destroyed first.
  UnpackingWindow unpacking{windows, "C:\\dl\\setup.exe"};
};

TEST_F(UnpackingTest, OpensHiddenCentredWithTheProgramIcon) {
  EXPECT_FALSE(window().visible);
  EXPECT_TRUE(window().spec.dialog_frame);
  // The place is the middle of a 1366 by 768 screen: (1366 - 258) / 2 = 554 and (768 - 70) / 2 =
  // 349.
  EXPECT_EQ(window().place, (Rect{554, 349, 258, 70}));
  EXPECT_EQ(windows.icon_requests, std::vector<std::string>{"C:\\dl\\setup.exe"});
  const auto& picture = window().controls.at(k_unpack_picture).picture;
  // The size must hold before the next line indexes into the picture, hence ASSERT.
  ASSERT_EQ(picture.size(), 9270u);
  EXPECT_EQ(picture[54], 0xF0) << "drawn on the dialog face colour";
  EXPECT_EQ(text(), "Please wait while Setup is\r\n\r\n   upacking data: 0%");
}

TEST_F(UnpackingTest, ZeroPercentNeverShowsTheWindow) {
  unpacking.on_unpack_progress(0);
  EXPECT_FALSE(window().visible);
  // The timer starts together with the first showing, so a zero report leaves none running.
  EXPECT_EQ(windows.running_timers(), 0u);
}

TEST_F(UnpackingTest, PercentagesShowInTextAndTitle) {
  unpacking.on_unpack_progress(7);
  EXPECT_TRUE(window().visible);
  EXPECT_EQ(text(), "Please wait while Setup is\r\n\r\n   upacking data: 7%");
  EXPECT_EQ(window().title, "unpacking data: 7%");
  EXPECT_EQ(windows.running_timers(), 1u);
  // The number of updates is noted so that a repeated 7 can be seen to redraw nothing.
  const auto updates = window().updates.size();
  unpacking.on_unpack_progress(7);
  EXPECT_EQ(window().updates.size(), updates) << "the same percentage changes nothing";
  EXPECT_EQ(windows.tick_period(200), 1);
  unpacking.on_unpack_progress(100);
  EXPECT_EQ(window().title, "unpacking data: 100%");
}

TEST_F(UnpackingTest, UnzippedState) {
  // No percentage came before, so this call has to show the window itself.
  unpacking.show_unzipped();
  EXPECT_TRUE(window().visible);
  EXPECT_EQ(text(), "Please wait while Setup is\r\n\r\n   upacking data: unzipped");
  EXPECT_EQ(window().title, "unpacking data: unzipped");
}

TEST_F(UnpackingTest, ClosedWindowIgnoresReports) {
  unpacking.on_unpack_progress(5);
  unpacking.close();
  EXPECT_FALSE(unpacking.exists());
  // The fake keeps the record of a closed window, which is why it can still be read here.
  EXPECT_FALSE(window().alive);
  EXPECT_EQ(windows.running_timers(), 0u);
  // Late reports find no form any more; they must return before using it.
  unpacking.on_unpack_progress(50);
  unpacking.show_unzipped();
}

TEST(Unpacking, NotOpenedWindowIgnoresReports) {
  platform::fake::FakeWindowSystem windows;
  UnpackingWindow unpacking{windows, "x"};
  // A report does not open the window by itself; only open creates one.
  unpacking.on_unpack_progress(50);
  EXPECT_TRUE(windows.windows.empty());
}

}  // namespace
}  // namespace jev::ui
