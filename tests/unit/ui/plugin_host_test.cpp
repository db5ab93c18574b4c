// The plug-in host over the fake platform: loading by run mode, the plug-in folder, shared
// modules, bounded load retries, broadcasts and the vetoes of the wizard and the uninstaller.
#include "ui/plugin_host.h"

#include <gtest/gtest.h>

#include "ui/plugin_messages.h"
#include "ui/ui_names.h"
#include "unit/ui/plugin_fixture.h"
#include "unit/ui/ui_fixture.h"

namespace jev::ui {
namespace {

using platform::fake::ExportArguments;
using testing::k_bytes_type;
using testing::k_field;
using testing::k_int_type;
using testing::k_record;
using testing::k_text_type;

// Runs the plug-in host on a fake platform where an image is a plain string and its exports are
// scripted functions. A test writes the package files, registers each image under the path the
// host will give it, sets the run mode and only then calls load_plugins, which loads the matching
// modules and makes their load-time calls. After that, broadcast_message calls the lanfeng_msg
// export of the loaded modules and returns one answer per module in load order. The later tests
// connect that broadcast to the main form, so that an answer of 1 holds back a page switch or a
// close.
class PluginHostTest : public testing::PluginFixture, public ::testing::Test {
 protected:
  // A scripted export that logs its name and first two arguments and answers `answer`.
  platform::fake::ScriptedExport logger(const std::string& name, std::uintptr_t answer = 0) {
    // name and answer are copied into the lambda, because the export runs long after logger has
    // returned.
    return [this, name, answer](const ExportArguments& a) {
      log.push_back(name + ":" + std::to_string(a[0]) + "," + std::to_string(a[1]));
      return answer;
    };
  }
  std::vector<std::string> log;
};

TEST_F(PluginHostTest, LoadsThePluginsOfTheRunModeAndMakesTheirLoadTimeCalls) {
  write_plugins({{"IMG-INSTALL", "init", "", 0},
                 {"IMG-UNINSTALL", "init", "", 1},
                 {"IMG-BOTH", "start", "", 2}});
  for (const char* image : {"IMG-INSTALL", "IMG-UNINSTALL", "IMG-BOTH"}) {
    // Each image offers both exports, so the log shows that the host calls only the one named in
    // the package: IMG-BOTH answers with start, not with init.
    add_plugin(image, {{"init", logger(std::string(image) + ".init")},
                       {"start", logger(std::string(image) + ".start")}});
  }
  state.run_mode = config::k_mode_install;
  host.load_plugins();
  // Modes 0 and 2 load in an install run, in package order; mode 1 is passed over. The logged
  // zeros come from the empty descriptors.
  EXPECT_EQ(log, (std::vector<std::string>{"IMG-INSTALL.init:0,0", "IMG-BOTH.start:0,0"}));
  ASSERT_EQ(state.plugin_modules.size(), 2u);
  // Only the start of the entry is compared with the path; module_of_entry gets the module out of
  // the same entry.
  EXPECT_EQ(state.plugin_modules[0].substr(0, dll_path("IMG-INSTALL").size()),
            dll_path("IMG-INSTALL"));
  EXPECT_EQ(fake.modules.loads,
            (std::vector<std::string>{dll_path("IMG-INSTALL"), dll_path("IMG-BOTH")}));
}

TEST_F(PluginHostTest, UninstallModeLoadsModesOneAndTwo) {
  write_plugins({{"IMG-INSTALL", "init", "", 0},
                 {"IMG-UNINSTALL", "init", "", 1},
                 {"IMG-BOTH", "init", "", 2}});
  for (const char* image : {"IMG-INSTALL", "IMG-UNINSTALL", "IMG-BOTH"}) {
    add_plugin(image, {{"init", logger(image)}});
  }
  state.run_mode = config::k_mode_uninstall;
  host.load_plugins();
  EXPECT_EQ(log, (std::vector<std::string>{"IMG-UNINSTALL:0,0", "IMG-BOTH:0,0"}));
}

TEST_F(PluginHostTest, LoadTimeCallGetsAnIntegerATextAndBytes) {
  const std::string descriptor = "n" + k_field + k_int_type + k_field + "42" + k_record + "t" +
                                 k_field + k_text_type + k_field + "\xC4\xE3\xBA\xC3" + k_record +
                                 "b" + k_field + k_bytes_type + k_field + "AB";
  write_plugins({{"IMG", "init", descriptor, 0}});
  std::string text, bytes;
  std::uintptr_t number = 0;
  add_plugin("IMG", {{"init", [&](const ExportArguments& a) {
                        number = a[0];
                        text = reinterpret_cast<const char*>(a[1]);
                        // The export receives an address without a length, so the two bytes are
                        // copied by a known count, and during the call.
                        bytes.assign(reinterpret_cast<const char*>(a[2]), 2);
                        return std::uintptr_t{0};
                      }}});
  state.run_mode = config::k_mode_install;
  host.load_plugins();
  EXPECT_EQ(number, 42u);
  EXPECT_EQ(text, "\xC4\xE3\xBA\xC3");
  EXPECT_EQ(bytes, "AB");
}

TEST_F(PluginHostTest, TheImageIsWrittenUnderItsDigestInThePluginFolder) {
  write_plugins({{"MZ-IMAGE", "init", "", 2}});
  add_plugin("MZ-IMAGE", {{"init", logger("init")}});
  state.run_mode = config::k_mode_install;
  host.load_plugins();
  auto file = fake.files.open(dll_path("MZ-IMAGE"), platform::Access::read,
                              platform::Share::read_write, platform::Disposition::open_existing);
  ASSERT_NE(file, nullptr);
  char buffer[16] = {};
  // The read asks for 16 bytes and gets 8, so the file holds the image and nothing after it.
  EXPECT_EQ(file->read(buffer, sizeof buffer), 8);
  EXPECT_EQ(std::string(buffer, 8), "MZ-IMAGE");
}

TEST_F(PluginHostTest, SameImageTwiceSharesOneModuleAndHearsEachBroadcastOnce) {
  // The path comes from a digest of the image, so equal images get the same path and share one
  // module, while each segment still makes its own load-time call.
  write_plugins({{"IMG", "first", "", 2}, {"IMG", "second", "", 2}});
  add_plugin(
      "IMG",
      {{"first", logger("first")}, {"second", logger("second")}, {"lanfeng_msg", logger("msg")}});
  state.run_mode = config::k_mode_install;
  host.load_plugins();
  EXPECT_EQ(fake.modules.loads.size(), 1u);
  EXPECT_EQ(state.plugin_modules.size(), 1u);
  // One answer, not two: the broadcast goes over modules, not over the segments of the package.
  EXPECT_EQ(host.broadcast_message(page_shown_message(0)), std::vector<int>{0});
  EXPECT_EQ(log, (std::vector<std::string>{"first:0,0", "second:0,0", "msg:1001,0"}));
}

TEST_F(PluginHostTest, BroadcastAnswersInLoadOrderAndMinusOneWithoutTheExport) {
  write_plugins({{"A", "init", "", 2}, {"B", "init", "", 2}, {"C", "init", "", 2}});
  add_plugin("A", {{"init", logger("A")}, {"lanfeng_msg", logger("A.msg", 0)}});
  add_plugin("B", {{"init", logger("B")}});
  add_plugin("C", {{"init", logger("C")}, {"lanfeng_msg", logger("C.msg", 1)}});
  state.run_mode = config::k_mode_install;
  host.load_plugins();
  const auto answers = host.broadcast_message(close_answer_message(1));
  // B has no lanfeng_msg and answers -1, which keeps C's answer in third place.
  EXPECT_EQ(answers, (std::vector<int>{0, -1, 1}));
  EXPECT_TRUE(any_veto(answers));
  // Only an answer of exactly 1 is a veto; neither the -1 of a missing export nor another non-zero
  // value such as 2 counts.
  EXPECT_FALSE(any_veto({0, -1, 2}));
  EXPECT_EQ(log.back(), "C.msg:1003,1");
}

TEST_F(PluginHostTest, OnlyTheLowThirtyTwoBitsOfAnAnswerCount) {
  write_plugins({{"A", "init", "", 2}});
  // The low 32 bits of 0xABCD00000001 are 1, and that is the expected answer. The mask lets the
  // constant also fit a build with 32-bit pointers.
  add_plugin("A",
             {{"init", logger("A")},
              {"lanfeng_msg", logger("A.msg", static_cast<std::uintptr_t>(
                                                  std::uint64_t{0xABCD00000001} & UINTPTR_MAX))}});
  state.run_mode = config::k_mode_install;
  host.load_plugins();
  EXPECT_EQ(host.broadcast_message(placement_message(1)), std::vector<int>{1});
}

TEST_F(PluginHostTest, NothingLoadsFromMissingEmptyOrDamagedStores) {
  state.run_mode = config::k_mode_install;
  host.load_plugins();  // no files at all
  write("JEVDLL.db", "");
  host.load_plugins();
  write("JEVDLL.db", "\x0D\x0F\x3E\x03\x10\x00\x00\x00not zlib");
  write("JEVDLL_s.ini", testing::settings_segment({"", "init", "", 2}));
  host.load_plugins();
  EXPECT_TRUE(fake.modules.loads.empty());
  EXPECT_TRUE(host.broadcast_message(page_shown_message(0)).empty());
  EXPECT_FALSE(fake.files.exists(host.plugin_folder())) << "no folder without a plug-in";
}

// A direct or background install removes the configuration directory before the plug-ins
// load: the files read beforehand are what loads, once; a later load reads the directory.
TEST_F(PluginHostTest, FilesReadBeforehandLoadAfterTheConfigurationIsGone) {
  write_plugins({{"IMG", "init", "", 0}});
  add_plugin("IMG", {{"init", logger("init")}});
  state.run_mode = config::k_mode_install;
  host.read_plugin_files();
  ASSERT_TRUE(fake.files.remove_file(state.config_dir + "JEVDLL.db"));
  ASSERT_TRUE(fake.files.remove_file(state.config_dir + "JEVDLL_s.ini"));
  host.load_plugins();
  EXPECT_EQ(log, std::vector<std::string>{"init:0,0"});
  host.load_plugins();
  EXPECT_EQ(log.size(), 1u) << "the files read beforehand load once";
}

TEST_F(PluginHostTest, ALoadThatKeepsFailingGivesUpAfterTheTimeoutAndIsNotRetried) {
  // The image is never registered with add_plugin, so each attempt to load it fails. Both segments
  // carry the same image and therefore lead to the same entry.
  write_plugins({{"BROKEN", "init", "", 2}, {"BROKEN", "again", "", 2}});
  state.run_mode = config::k_mode_install;
  host.load_plugins();
  const std::uint64_t slept = fake.system.slept_ms;
  EXPECT_GE(slept, k_plugin_load_timeout_ms);
  // The upper bound allows for a single timeout; a second round of retries for the second segment
  // would sleep about twice as long.
  EXPECT_LE(slept, k_plugin_load_timeout_ms + 1);
  ASSERT_EQ(state.plugin_modules.size(), 1u);
  // The failed load leaves an entry without a module, and that entry is what keeps the second
  // segment from trying again.
  EXPECT_EQ(module_of_entry(state.plugin_modules[0]), nullptr);
  EXPECT_EQ(fake.system.slept_ms, slept) << "the second segment finds the failed entry";
  EXPECT_EQ(host.broadcast_message(page_shown_message(0)), std::vector<int>{-1});
  // Without a module the load-time calls are skipped as well, not just the broadcast.
  EXPECT_TRUE(fake.modules.calls.empty());
}

TEST_F(PluginHostTest, ALoadThatFailsForAMomentIsRetried) {
  write_plugins({{"IMG", "init", "", 2}});
  add_plugin("IMG", {{"init", logger("init")}});
  // Three attempts fail and the fourth succeeds, which makes four recorded loads with a sleep of 1
  // ms after each failure, 3 ms in all.
  fake.modules.failing_loads = 3;
  state.run_mode = config::k_mode_install;
  host.load_plugins();
  EXPECT_EQ(fake.modules.loads.size(), 4u);
  EXPECT_EQ(fake.system.slept_ms, 3u);
  EXPECT_EQ(log, std::vector<std::string>{"init:0,0"});
}

// The wizard's vetoes with the host as the form's broadcaster.
class PluginVetoTest : public PluginHostTest {
 protected:
  // The broadcaster is connected before the form is created, so messages sent while it is being
  // built reach the plug-in too. The tests therefore look at the last message and do not count
  // them.
  void SetUp() override {
    write_plugins({{"IMG", "init", "", 2}});
    add_plugin("IMG", {{"init", logger("init")},
                       {"lanfeng_msg", [this](const ExportArguments& a) -> std::uintptr_t {
                          // The message is recorded before the answer is chosen, so a refused one
                          // appears in the list as well.
                          messages.push_back({a[0], a[1], a[2]});
                          return a[0] == refuse ? 1 : 0;
                        }}});
    state.run_mode = config::k_mode_install;
    host.load_plugins();
    main.set_broadcaster([this](const std::string& text) { return host.broadcast_message(text); });
    main.create();
    main.apply_initial_layout();
  }
  platform::fake::FakeWindowSystem windows;
  MainForm main{state, platform, windows};
  // Number of the message to refuse. It is read at each call, so a test can change it between two
  // events; 0 matches none of the messages sent here and so refuses nothing.
  std::uintptr_t refuse = 0;
  std::vector<std::array<std::uintptr_t, 3>> messages;
};

using Message = std::array<std::uintptr_t, 3>;

TEST_F(PluginVetoTest, ARefusedPageSwitchKeepsThePage) {
  refuse = 1002;
  main.form().fire(k_custom_button, ControlEvent::click);
  EXPECT_TRUE(main.form().visible(k_install_button));
  EXPECT_FALSE(main.form().visible(k_path_edit));
  // The question is still the last message, so no page-shown message 1001 followed the refusal.
  EXPECT_EQ(messages.back(), (Message{1002, 0, 1}));
  refuse = 0;
  main.form().fire(k_custom_button, ControlEvent::click);
  EXPECT_TRUE(main.form().visible(k_path_edit));
  // Once the switch is allowed, 1001 follows the question and becomes the last message.
  EXPECT_EQ(messages.back(), (Message{1001, 0, 0}));
  refuse = 1002;
  main.form().fire(k_back_button, ControlEvent::click);
  EXPECT_TRUE(main.form().visible(k_path_edit));
  // The step back is -1 and reaches the export as an unsigned word, hence the cast.
  EXPECT_EQ(messages.back(), (Message{1002, 0, static_cast<std::uintptr_t>(-1)}));
}

TEST_F(PluginVetoTest, ARefusedCloseKeepsTheProgramRunning) {
  refuse = 1003;
  // The user answers first and the plug-in hears the result: yes is sent as 1003 with 1, no as
  // 1003 with 0. The two close requests below use up these answers in order.
  fake.interaction.message_box_answers = {platform::fake::k_id_yes, platform::fake::k_id_no};
  main.on_close_request();
  // The user said yes, but the plug-in's veto outweighs that and the program does not exit.
  EXPECT_FALSE(fake.system.exit_code.has_value());
  EXPECT_EQ(messages.back(), (Message{1003, 1, 0}));
  main.on_close_request();
  EXPECT_EQ(messages.back(), (Message{1003, 0, 0}));
  refuse = 0;
  fake.interaction.message_box_answers = {platform::fake::k_id_yes};
  // The fake platform ends the process by throwing, so a close that goes through never returns
  // from on_close_request.
  EXPECT_THROW(main.on_close_request(), platform::fake::ProcessExit);
}

TEST_F(PluginVetoTest, TheUninstallerAsksBeforeAndTellsAfter) {
  refuse = 2000;
  EXPECT_TRUE(any_veto(host.broadcast_message(uninstall_message(1))));
  EXPECT_EQ(messages.back(), (Message{2000, 1, 0}));
  refuse = 0;
  EXPECT_FALSE(any_veto(host.broadcast_message(uninstall_message(1))));
  // The answers are ignored, since parameter 2 only reports and leaves nothing to refuse.
  host.broadcast_message(uninstall_message(2));
  EXPECT_EQ(messages.back(), (Message{2000, 2, 0}));
}

TEST_F(PluginVetoTest, PlacementChangesAreAnnounced) {
  main.on_placement_changed(platform::k_show_minimised);
  // The show state is passed on as the message's parameter; minimised arrives as 2.
  EXPECT_EQ(messages.back(), (Message{1004, 2, 0}));
}

}  // namespace
}  // namespace jev::ui
