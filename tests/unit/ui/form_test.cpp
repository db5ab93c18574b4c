// The form model over the fake window system: lookup by name prefix, property changes reaching
// the window, places resolved through parents, timers, events and clones.
#include "ui/form.h"

#include <gtest/gtest.h>

#include "platform/fake/ui_fake_windows.h"

namespace jev::ui {
namespace {

using platform::fake::FakeWindowSystem;

// Fills in the four fields these tests vary and leaves the rest of the control at its defaults, so
// a new control is visible and has the value 0.
Control make(const std::string& name, ControlKind kind, Rect place = {},
             const std::string& parent = "") {
  Control c;
  c.name = name;
  c.kind = kind;
  c.place = place;
  c.parent = parent;
  return c;
}

// Three kinds of container, each with one child, and a timer. The containers differ in how they
// place their children, which is what the place tests compare.
class FormTest : public ::testing::Test {
 protected:
  // The controls are added before the window is attached, so attach has to create them from the
  // model. If it fails, the ASSERT ends the set-up and the test body is not run, which keeps
  // window() from reading an empty list.
  void SetUp() override {
    form.add(make("tab", ControlKind::tab, {-5, 282, 596, 195}));
    form.add(make("box", ControlKind::group_box, {18, 44, 102, 68}));
    form.add(make("frame", ControlKind::frame, {352, 64, 161, 80}));
    form.add(make("in_tab", ControlKind::button, {10, 20, 30, 40}, "tab"));
    form.add(make("in_box", ControlKind::edit, {33, 32, 144, 96}, "box"));
    form.add(make("in_frame", ControlKind::check_box, {40, 308, 296, 24}, "frame"));
    form.add(make("clock", ControlKind::timer));
    ASSERT_TRUE(form.attach(windows, {"title", {50, 50, 589, 438}, false}));
  }
  // The fake's record of the first window opened, which here is the form's own.
  platform::fake::FakeWindowRecord& window() { return *windows.windows.front(); }

  // Declared before the form so that it is destroyed after it; the form is attached to this window
  // system.
  FakeWindowSystem windows;
  Form form{"f", {50, 50, 589, 438}};
};

// Tab and group box add their origin to the child: -5 + 10 = 5 and 282 + 20 = 302 for the tab, 18
// + 33 = 51 and 44 + 32 = 76 for the box. The frame adds nothing, so its child stays at 40, 308
// although the frame was placed at 352, 64.
TEST_F(FormTest, ResolvesPlacesThroughParents) {
  EXPECT_EQ(window().controls.at("in_tab").screen, (Rect{5, 302, 30, 40}));
  EXPECT_EQ(window().controls.at("in_box").screen, (Rect{51, 76, 144, 96}));
  EXPECT_EQ(window().controls.at("in_frame").screen, (Rect{40, 308, 296, 24}));
  // The skin surface covers the whole window.
  EXPECT_EQ(window().controls.at("frame").screen, (Rect{0, 0, 589, 438}));
  // Timers are not drawn.
  EXPECT_EQ(window().controls.count("clock"), 0u);
}

// Moving the tab to -999 leaves the child at 5, 302, the position worked out from the original
// origin. A group box behaves differently, as the next test shows.
TEST_F(FormTest, PageContainerMovedAwayKeepsItsControlsInPlace) {
  form.set_left("tab", -999);
  EXPECT_EQ(window().controls.at("in_tab").screen, (Rect{5, 302, 30, 40}));
}

// The child follows the new origin: 16 + 33 = 49 and 64 + 32 = 96. Its size does not change with
// the container.
TEST_F(FormTest, ContainerMovesItsChildren) {
  form.set_place("box", {16, 64, 552, 368});
  EXPECT_EQ(window().controls.at("in_box").screen, (Rect{49, 96, 144, 96}));
}

// Setting a property to the value it already has sends nothing to the window. The two real changes
// send one update each, hence before + 2.
TEST_F(FormTest, ChangesReachTheWindowOnlyWhenTheyChangeSomething) {
  const auto before = window().updates.size();
  form.set_visible("in_tab", true);  // already visible
  EXPECT_EQ(window().updates.size(), before);
  form.set_caption("in_tab", "\xC1\xA2\xBC\xB4");
  form.set_visible("in_tab", false);
  EXPECT_EQ(window().updates.size(), before + 2);
  EXPECT_FALSE(window().controls.at("in_tab").visible);
  EXPECT_EQ(window().controls.at("in_tab").caption, "\xC1\xA2\xBC\xB4");
}

// A name that is not in the form is no error: setters and events do nothing, and getters return
// false, an empty text or 0.
TEST_F(FormTest, UnknownNamesAreIgnored) {
  form.set_visible("nothing", false);
  form.set_caption("nothing", "x");
  form.fire("nothing", ControlEvent::click);
  EXPECT_FALSE(form.visible("nothing"));
  EXPECT_EQ(form.caption("nothing"), "");
  EXPECT_EQ(form.value("nothing"), 0);
}

// The comparison is by bytes from the start of the name. Sharing just the lead byte \xD2 is not
// enough, and neither is having the character later in the name. The form has no window here, so
// the lookup works on the model alone.
TEST(FormPrefix, MatchesBytesOfTheNameStartAndTheKind) {
  Form form("f", {});
  form.add(make("\xD2\xBB_a", ControlKind::button));  // 一_a
  form.add(make("\xD2\xBB_b", ControlKind::label));   // 一_b
  form.add(make("\xD2\xBC_c", ControlKind::button));  // same lead byte, other character
  form.add(make("x\xD2\xBB", ControlKind::button));
  EXPECT_EQ(form.names_with_prefix("\xD2\xBB", ControlKind::button),
            std::vector<std::string>{"\xD2\xBB_a"});
  EXPECT_EQ(form.names_with_prefix("\xD2\xBB", ControlKind::label),
            std::vector<std::string>{"\xD2\xBB_b"});
}

// The handler reads the value while it runs, so it sees 1 and then 0 only if the toggle comes
// first.
TEST_F(FormTest, ClickOnCheckBoxTogglesBeforeTheHandlerRuns) {
  int seen = -1;
  form.on("in_frame", ControlEvent::click, [&] { seen = form.value("in_frame"); });
  window().events->on_control_event("in_frame", ControlEvent::click);
  EXPECT_EQ(seen, 1);
  window().events->on_control_event("in_frame", ControlEvent::click);
  EXPECT_EQ(seen, 0);
  // Other kinds keep their value on a click.
  form.fire("in_tab", ControlEvent::click);
  EXPECT_EQ(form.value("in_tab"), 0);
}

// The opposite direction to the other changes: the window reports the text and the model takes it
// over.
TEST_F(FormTest, TypedTextReachesTheModel) {
  window().events->on_text_changed("in_box", "D:\\Apps");
  EXPECT_EQ(form.caption("in_box"), "D:\\Apps");
}

// tick_period returns how many timers ran at that period. Setting a handler does not start the
// timer; a non-zero period does. A new period replaces the old one, so nothing runs at 80 any
// more, and the two ticks are one at 80 and one at 1.
TEST_F(FormTest, TimerRunsWhileItHasAPeriod) {
  int ticks = 0;
  form.on_timer("clock", [&] { ++ticks; });
  EXPECT_EQ(windows.running_timers(), 0u);
  form.set_timer_period("clock", 80);
  EXPECT_EQ(windows.tick_period(80), 1);
  form.set_timer_period("clock", 1);
  EXPECT_EQ(windows.tick_period(80), 0);
  EXPECT_EQ(windows.tick_period(1), 1);
  form.set_timer_period("clock", 0);
  EXPECT_EQ(windows.running_timers(), 0u);
  EXPECT_EQ(ticks, 2);
}

// The handler stops the timer while the window system is still delivering its tick, so the timer
// has to be removable from inside its own callback.
TEST_F(FormTest, OneShotTimerCanStopItselfFromItsTick) {
  int ticks = 0;
  form.on_timer("clock", [&] {
    form.set_timer_period("clock", 0);
    ++ticks;
  });
  form.set_timer_period("clock", 1);
  windows.tick_period(1);
  EXPECT_EQ(windows.tick_period(1), 0);
  EXPECT_EQ(ticks, 1);
}

// The template is a child of the frame and the copy goes into the tab, so the same x of 40 now
// resolves to -5 + 40 = 35. The caption set after attaching is copied too. A missing template
// gives a null pointer.
TEST_F(FormTest, CloneCopiesTheTemplateUnderANewParent) {
  form.set_caption("in_frame", "run");
  Control* copy = form.clone("in_frame", "in_frame_1", "tab");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(form.caption("in_frame_1"), "run");
  EXPECT_EQ(window().controls.at("in_frame_1").screen.x, 35);
  EXPECT_EQ(form.clone("missing", "x", ""), nullptr);
}

// The handler was registered before the removal and must not run afterwards, even when the event
// is fired by name.
TEST_F(FormTest, RemovedControlIsGoneEverywhere) {
  int clicks = 0;
  form.on("in_tab", ControlEvent::click, [&] { ++clicks; });
  form.remove("in_tab");
  form.fire("in_tab", ControlEvent::click);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(form.has("in_tab"));
  EXPECT_EQ(window().controls.count("in_tab"), 0u);
}

// attach reports the refusal by returning false, and later changes still have to work with no
// window to send them to.
TEST(FormWindow, RefusedWindowLeavesAWorkingModel) {
  FakeWindowSystem windows;
  windows.refuse_windows = true;
  Form form("f", {});
  form.add(make("a", ControlKind::label));
  EXPECT_FALSE(form.attach(windows, {}));
  form.set_caption("a", "x");
  EXPECT_EQ(form.caption("a"), "x");
}

}  // namespace
}  // namespace jev::ui
