// The form's pointer hit test and keyboard operation over the fake window system: a link laid
// over a check box, the focus order, and what Tab, Enter, Space and Esc do.
#include <gtest/gtest.h>

#include "platform/fake/ui_fake_windows.h"
#include "ui/form.h"

namespace jev::ui {
namespace {

using platform::Key;
using platform::fake::FakeWindowSystem;

Control make(const std::string& name, ControlKind kind, Rect place) {
  Control c;
  c.name = name;
  c.kind = kind;
  c.place = place;
  return c;
}

// A small page: a wide button on top, a check box with a link over its right part beside a
// button in one row, an edit box, a plain label, and a box moved out of the window.
class FormKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.add(make("top", ControlKind::button, {100, 10, 200, 60}));
    form.add(make("next", ControlKind::button, {300, 122, 80, 30}));
    form.add(make("link", ControlKind::label, {104, 131, 104, 24}));
    form.add(make("agree", ControlKind::check_box, {0, 128, 208, 24}));
    form.add(make("path", ControlKind::edit, {10, 80, 300, 30}));
    form.add(make("note", ControlKind::label, {10, 160, 300, 20}));
    form.add(make("away", ControlKind::check_box, {999, 200, 100, 24}));
    form.set_link("link", true);
    ASSERT_TRUE(form.attach(windows, {"t", {0, 0, 400, 300}, false}));
    for (const char* name : {"top", "next", "link", "agree"}) {
      form.on(name, ControlEvent::click, [this, name] { clicks.push_back(name); });
    }
    form.on("link", ControlEvent::press, [this] { clicks.push_back("link-press"); });
  }
  platform::fake::FakeWindowRecord& window() { return *windows.windows.front(); }
  void key(Key k) { window().events->on_key(k); }

  FakeWindowSystem windows;
  Form form{"f", {0, 0, 400, 300}};
  std::vector<std::string> clicks;
};

TEST_F(FormKeyboardTest, LinkOverACheckBoxTakesTheClicksOnItsOwnArea) {
  const struct {
    int x, y;
    const char* hit;
  } points[] = {
      {156, 143, "link"},   // the middle of the link, inside the box as well
      {106, 130, "agree"},  // above the link's top edge, still the box
      {20, 140, "agree"},   // the box's own mark and caption
      {156, 153, "link"},   // the link's part below the box
      {250, 140, ""},       // between the controls
  };
  for (const auto& p : points) {
    const platform::ControlProps* hit = window().control_at(p.x, p.y);
    EXPECT_EQ(hit != nullptr ? hit->name : std::string(), p.hit) << p.x << "," << p.y;
  }
  window().click_at(156, 143);
  EXPECT_FALSE(form.checked("agree"));
  window().click_at(20, 140);
  EXPECT_TRUE(form.checked("agree"));
  EXPECT_EQ(clicks, (std::vector<std::string>{"link-press", "link", "agree"}));
  // Without the link mark, the later control in form order wins, as before.
  form.set_link("link", false);
  EXPECT_EQ(window().control_at(156, 143)->name, "agree");
}

TEST_F(FormKeyboardTest, TabVisitsTheReachableControlsRowByRow) {
  // Not visited: the plain label and the box out of the window.
  const std::vector<std::string> order{"top", "path", "agree", "link", "next"};
  EXPECT_EQ(form.focus_order(), order);
  for (const auto& name : order) {
    key(Key::tab);
    EXPECT_EQ(form.focused(), name);
    EXPECT_EQ(window().focused, name);
  }
  key(Key::tab);
  EXPECT_EQ(form.focused(), "top") << "round again";
  key(Key::back_tab);
  EXPECT_EQ(form.focused(), "next");
  form.set_focus("");
  key(Key::back_tab);
  EXPECT_EQ(form.focused(), "next") << "backwards from nothing: the last";
  form.set_enabled("path", false);
  form.set_visible("link", false);
  EXPECT_EQ(form.focus_order(), (std::vector<std::string>{"top", "agree", "next"}));
}

TEST_F(FormKeyboardTest, FocusLeavesWhatCannotBeReachedAnyMore) {
  const struct {
    const char* what;
    std::function<void(Form&)> change;
  } cases[] = {
      {"hidden", [](Form& f) { f.set_visible("next", false); }},
      {"disabled", [](Form& f) { f.set_enabled("next", false); }},
      {"moved away", [](Form& f) { f.set_left("next", 999); }},
      {"removed", [](Form& f) { f.remove("next"); }},
  };
  for (const auto& c : cases) {
    FakeWindowSystem windows2;
    Form f{"f", {0, 0, 400, 300}};
    f.add(make("next", ControlKind::button, {300, 122, 80, 30}));
    ASSERT_TRUE(f.attach(windows2, {"t", {0, 0, 400, 300}, false}));
    f.set_focus("next");
    ASSERT_EQ(windows2.windows.front()->focused, "next");
    c.change(f);
    EXPECT_EQ(f.focused(), "") << c.what;
    EXPECT_EQ(windows2.windows.front()->focused, "") << c.what;
  }
  form.set_focus("note");  // a plain label takes no focus
  EXPECT_EQ(form.focused(), "");
}

TEST_F(FormKeyboardTest, EnterPressesTheFocusedButtonOrTheDefault) {
  form.set_default_buttons({"missing", "next", "top"});
  key(Key::enter);  // nothing focused: the first default that can be reached
  form.set_focus("top");
  key(Key::enter);
  form.set_focus("link");
  key(Key::enter);  // a link is pressed like a button
  form.set_focus("agree");
  key(Key::enter);  // a check box is not pressed by Enter: the default is
  form.set_focus("path");
  key(Key::enter);
  EXPECT_EQ(clicks,
            (std::vector<std::string>{"next", "top", "link-press", "link", "next", "next"}));
  EXPECT_FALSE(form.checked("agree"));
  form.set_visible("next", false);
  form.set_focus("");
  key(Key::enter);
  EXPECT_EQ(clicks.back(), "top") << "the next default when the first is hidden";
}

TEST_F(FormKeyboardTest, SpaceTogglesAFocusedCheckBoxAndPressesAFocusedButton) {
  key(Key::space);  // nothing focused: nothing happens
  form.set_focus("path");
  key(Key::space);  // typed into the edit box by the system; the form does nothing
  EXPECT_TRUE(clicks.empty());
  form.set_focus("agree");
  key(Key::space);
  EXPECT_TRUE(form.checked("agree"));
  key(Key::space);
  EXPECT_FALSE(form.checked("agree"));
  form.set_focus("top");
  key(Key::space);
  EXPECT_EQ(clicks, (std::vector<std::string>{"agree", "agree", "top"}));
}

TEST_F(FormKeyboardTest, EscapeRunsItsHandlerElseTheCloseRequest) {
  int closes = 0;
  int escapes = 0;
  form.on_close([&] { ++closes; });
  key(Key::escape);
  EXPECT_EQ(closes, 1);
  form.on_escape([&] { ++escapes; });
  key(Key::escape);
  EXPECT_EQ(escapes, 1);
  EXPECT_EQ(closes, 1);
}

TEST_F(FormKeyboardTest, PressFocusesWhatTabReaches) {
  window().click_at(20, 140);
  EXPECT_EQ(form.focused(), "agree");
  window().click_at(20, 170);  // the plain label: the focus stays
  EXPECT_EQ(form.focused(), "agree");
  window().events->on_control_event("path", ControlEvent::press);  // a click into the edit box
  EXPECT_EQ(window().focused, "path");
}

TEST_F(FormKeyboardTest, PressThatHidesItsControlGivesNoClick) {
  form.on("link", ControlEvent::press, [this] { form.set_visible("link", false); });
  form.set_focus("link");
  key(Key::enter);
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(form.focused(), "");
}

}  // namespace
}  // namespace jev::ui
