// The published callbacks: their effects on the form and the state, and a plug-in calling them
// through the published address from inside a call of the program.
#include "ui/plugin_callbacks.h"

#include <gtest/gtest.h>

#include "platform/fake/ui_fake_windows.h"
#include "ui/ui_names.h"
#include "unit/ui/plugin_fixture.h"

namespace jev::ui {
namespace {

using platform::fake::ExportArguments;

// Drives the published callback functions and checks what they return and what they change in the
// form, the state and the recorded extraction requests. SetUp builds and lays out the form before
// it makes the target current, so a callback finds controls to work on. The target lives outside
// the callbacks' arguments, which is why each test sets it and clears it again. Extraction
// requests end in a lambda that only records them, so no archive is needed. The last test goes the
// whole way round: it reads the address from a window caption and lets a scripted plug-in call it
// while the host is loading.
struct Extraction {
  std::string name, folder, password;
  bool operator==(const Extraction&) const = default;
};

class PluginCallbacksTest : public testing::PluginFixture, public ::testing::Test {
 protected:
  void SetUp() override {
    main.create();
    main.apply_initial_layout();
    set_callback_target(&target);
  }
  // Runs before the members are destroyed, so the callbacks are not left pointing at a target that
  // no longer exists.
  void TearDown() override { set_callback_target(nullptr); }
  std::intptr_t send(std::intptr_t message, const char* text) {
    return jev_host_callback(message, reinterpret_cast<std::intptr_t>(text), 0);
  }
  Form& form() { return main.form(); }

  platform::fake::FakeWindowSystem windows;
  // Declaration order matters here: main takes references to windows and to the base class's state
  // and platform, and target takes main, so each has to be built after what it uses and destroyed
  // before it.
  MainForm main{state, platform, windows};
  std::vector<Extraction> extracted;
  CallbackTarget target{state, main,
                        [this](const std::string& n, const std::string& f, const std::string& p) {
                          extracted.push_back({n, f, p});
                        }};
};

TEST_F(PluginCallbacksTest, PathTextBecomesTheInstallPath) {
  EXPECT_EQ(send(1001, "D:\\\xB3\xCC\xD0\xF2"), 0);  // 程序
  EXPECT_EQ(form().caption(k_path_edit), "D:\\\xB3\xCC\xD0\xF2");
}

TEST_F(PluginCallbacksTest, PageLayoutOneShowsTheSmallInstallButtonAlone) {
  // Taken before the call, because only x is to change, to 490, while y has to stay as it was.
  const Rect before = form().find(k_install_button_2)->screen;
  jev_host_callback(1002, 1, 0);
  EXPECT_TRUE(form().visible(k_path_edit)) << "page 2 is shown";
  EXPECT_TRUE(form().visible(k_install_button_2));
  EXPECT_FALSE(form().visible(k_back_button));
  EXPECT_EQ(form().find(k_install_button_2)->screen.x, 490);
  EXPECT_EQ(form().find(k_install_button_2)->screen.y, before.y);
}

TEST_F(PluginCallbacksTest, PageLayoutAboveOneShowsTheLargeInstallButtonOnPageTwo) {
  // The expected rectangle is the old one moved up by 60 with its size kept, so the old one is
  // saved first.
  const Rect place = form().place(k_install_button);
  jev_host_callback(1002, 2, 0);
  EXPECT_TRUE(form().visible(k_path_edit));
  EXPECT_FALSE(form().visible(k_install_button_2));
  EXPECT_FALSE(form().visible(k_back_button));
  EXPECT_TRUE(form().visible(k_install_button));
  EXPECT_EQ(form().place(k_install_button),
            (Rect{place.x, place.y - 60, place.width, place.height}));
}

TEST_F(PluginCallbacksTest, PageLayoutZeroOrBelowDoesNothing) {
  for (std::intptr_t param : {0, -1}) {
    jev_host_callback(1002, param, 0);
    EXPECT_FALSE(form().visible(k_path_edit)) << param;
    EXPECT_TRUE(form().visible(k_install_button)) << param;
  }
}

// The page switch of a 1002 announces page 2 (1001) to the plug-ins, from inside the callback:
// a plug-in that answers every 1001 with a 1002 gets one switch, not a switch inside a switch
// until the stack runs out; once the first one is over, a 1002 switches again.
TEST_F(PluginCallbacksTest, APageLayoutSentWhileOneAnnouncesItselfDoesNothing) {
  write_plugins({{"IMG", "init", "", 0}});
  int announced = 0;
  add_plugin("IMG", {{"init", [](const ExportArguments&) { return std::uintptr_t{0}; }},
                     {"lanfeng_msg", [&](const ExportArguments& a) -> std::uintptr_t {
                        if (a[0] != 1001 || ++announced > 10) return 0;
                        return static_cast<std::uintptr_t>(jev_host_callback(1002, 2, 0));
                      }}});
  state.run_mode = config::k_mode_install;
  host.load_plugins();
  main.set_broadcaster([this](const std::string& text) { return host.broadcast_message(text); });
  jev_host_callback(1002, 1, 0);
  EXPECT_EQ(announced, 1);
  EXPECT_TRUE(form().visible(k_install_button_2)) << "the first layout stays";
  EXPECT_FALSE(form().visible(k_install_button));
  jev_host_callback(1002, 1, 0);
  EXPECT_EQ(announced, 2);
}

TEST_F(PluginCallbacksTest, MemberRequestsExtractCompletePairsOnly) {
  // The text is names, folders and password, separated by "$-", with commas inside the two lists.
  // Names and folders pair by position: a.txt goes with C:\X and b.dll with C:\Y, while C:\Z has
  // no name and is dropped. The one password applies to both pairs.
  send(1013, "a.txt,b.dll$-C:\\X,C:\\Y,C:\\Z$-secret");
  EXPECT_EQ(extracted,
            (std::vector<Extraction>{{"a.txt", "C:\\X", "secret"}, {"b.dll", "C:\\Y", "secret"}}));
  extracted.clear();
  // The opposite imbalance: b.dll and c.ini have no folder and are dropped, and a missing password
  // part becomes an empty password.
  send(1013, "a.txt,b.dll,c.ini$-C:\\X");
  EXPECT_EQ(extracted, (std::vector<Extraction>{{"a.txt", "C:\\X", ""}}));
}

TEST_F(PluginCallbacksTest, MemberRequestsExtractNothingInATestRun) {
  state.launch_args = {"test"};
  send(1013, "a.txt$-C:\\X$-");
  EXPECT_TRUE(extracted.empty());
  // Extraction is held back when "test" is the sole launch argument; with a second argument the
  // same request goes through.
  state.launch_args = {"test", "more"};
  send(1013, "a.txt$-C:\\X$-");
  EXPECT_EQ(extracted.size(), 1u);
}

TEST_F(PluginCallbacksTest, ExcludedAndIncludedFilesGrowByCommaSeparatedNames) {
  send(1021, "a.txt");
  send(1021, "sub\\b.txt");
  send(1022, "c.exe");
  // The comma is put in only between names, so the first name gets none in front of it.
  EXPECT_EQ(state.excluded_files, "a.txt,sub\\b.txt");
  EXPECT_EQ(state.included_files, "c.exe");
  EXPECT_EQ(send(4711, "x"), 0);
}

TEST_F(PluginCallbacksTest, UninstallCallbackGivesTheBlockAndTakesTheKeepList) {
  const std::intptr_t block = jev_uninstall_callback(2001, 0, 0);
  // The answer is the address of the state's own block, not of a copy, so what a plug-in writes
  // there lands in the state.
  EXPECT_EQ(block, reinterpret_cast<std::intptr_t>(state.plugin_block.data()));
  EXPECT_EQ(jev_uninstall_callback(2001, 0, 0), block) << "always the same block";
  EXPECT_EQ(jev_uninstall_callback(2002, reinterpret_cast<std::intptr_t>("a.dat,,cfg\\u.ini"), 0),
            0);
  // The empty item between the two commas is kept, so the list has three entries.
  EXPECT_EQ(state.keep_list, (config::Texts{"a.dat", "", "cfg\\u.ini"}));
  EXPECT_EQ(jev_uninstall_callback(1001, 0, 0), 0);
}

TEST_F(PluginCallbacksTest, WithoutATargetTheCallbacksDoNothing) {
  set_callback_target(nullptr);
  EXPECT_EQ(send(1021, "a.txt"), 0);
  EXPECT_EQ(jev_uninstall_callback(2001, 0, 0), 0);
  EXPECT_TRUE(state.excluded_files.empty());
}

// A plug-in that reads the published caption and calls the address from its load-time entry,
// as the real ones do: the form is ready and the exclusion reaches the install's list.
TEST_F(PluginCallbacksTest, APluginCallsThePublishedAddressFromItsLoadTimeEntry) {
  main.publish_callback(k_host_callback_prefix, host_callback_address());
  const std::string caption = windows.windows.front()->message_windows.at(0);
  const std::string prefix = k_host_callback_prefix;
  ASSERT_EQ(caption.substr(0, prefix.size()), prefix);
  // The caption is the prefix followed by the address in decimal, so the digits after the prefix
  // convert straight back into a pointer.
  const auto address = static_cast<std::uintptr_t>(std::stoull(caption.substr(prefix.size())));
  write_plugins({{"IMG", "init", "", 0}});
  add_plugin("IMG", {{"init", [address](const ExportArguments&) -> std::uintptr_t {
                        using Callback =
                            std::intptr_t (*)(std::intptr_t, std::intptr_t, std::intptr_t);
                        const auto call = reinterpret_cast<Callback>(address);
                        call(1021, reinterpret_cast<std::intptr_t>("skip.txt"), 0);
                        return 0;
                      }}});
  state.run_mode = config::k_mode_install;
  // The callback runs while load_plugins is still on the stack and writes to the same state the
  // host is working with.
  host.load_plugins();
  EXPECT_EQ(state.excluded_files, "skip.txt");
}

}  // namespace
}  // namespace jev::ui
