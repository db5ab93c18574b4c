// Plug-ins in the whole program over the fake platform: loaded at the end of the install-mode
// set-up from the configuration beside a test run, reaching the program's state and form
// through the published callback address, and refusing a page switch.
#include <gtest/gtest.h>

#include "app/program.h"
#include "install/install_texts.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/ui_fake_windows.h"
#include "ui/ui_names.h"
#include "unit/install/recording_library.h"
#include "unit/ui/plugin_fixture.h"

namespace jev::app {
namespace {

using platform::fake::ExportArguments;
using Callback = std::intptr_t (*)(std::intptr_t, std::intptr_t, std::intptr_t);

// Runs the whole program over fake files, modules and windows to check that a plug-in can call
// into it and veto a page change. The constructor lays out a test-run configuration, a packed
// plug-in and its settings, then registers the module with its two exports. Creating the main
// window loads the plug-in, whose init export finds the callback address in a window caption and
// calls it. Later messages collect in a list that the tests compare.
class PluginsComponentTest : public ::testing::Test {
 protected:
  PluginsComponentTest() {
    fake.apply_facts();
    fake.facts.own_path = "C:\\pkg\\setup.exe";
    fake.facts.own_command_line = "\"C:\\pkg\\setup.exe\" test";
    fake.files.write_text("C:\\pkg\\data.ini", std::string("[") + install::k_section_main +
                                                   "]\r\n" + install::k_key_install_mode + "=" +
                                                   install::k_mode_normal + "\r\n");
    const ui::testing::PluginSpec plugin{"MZ-PLUGIN", "init", "", 0};
    fake.files.write_text("C:\\pkg\\JEVDLL.db", ui::testing::store_segment(plugin));
    fake.files.write_text("C:\\pkg\\JEVDLL_s.ini", ui::testing::settings_segment(plugin));
    std::map<std::string, void*> exports;
    exports["init"] = fake.modules.add_export([this](const ExportArguments&) -> std::uintptr_t {
      const Callback call = published_callback();
      // The text travels as an integer holding its address; string literals outlive the call. Code
      // 1021 ends up in excluded_files, code 1001 in the path edit.
      call(1021, reinterpret_cast<std::intptr_t>("readme.txt"), 0);
      call(1001, reinterpret_cast<std::intptr_t>("D:\\Else"), 0);
      return 0;
    });
    exports["lanfeng_msg"] = fake.modules.add_export([this](const ExportArguments& a) {
      messages.push_back(a[0]);
      // A result of 1 for message 1002 refuses the page switch; other messages get 0.
      return std::uintptr_t{a[0] == 1002 ? 1u : 0u};
    });
    // The file name is the MD5 of the same bytes the spec above carries, so both strings must
    // change together.
    fake.modules.add_module(
        fake.files.temp_folder() + "jev_dll\\" + common::md5_hex("MZ-PLUGIN") + ".dll", exports);
  }
  // What a plug-in does: the number after the caption prefix of the hidden window.
  Callback published_callback() {
    // Needs an existing window, since front() is taken unchecked.
    const std::string prefix = ui::k_host_callback_prefix;
    for (const std::string& caption : windows.windows.front()->message_windows) {
      if (caption.rfind(prefix, 0) == 0) {
        // The rest of the caption is read as decimal: prefix plus "4096" gives address 4096.
        return reinterpret_cast<Callback>(std::stoull(caption.substr(prefix.size())));
      }
    }
    return nullptr;
  }

  platform::fake::FakePlatform fake;
  // Built from fake, which must therefore stay declared before it.
  platform::Platform platform = fake.platform();
  platform::fake::FakeWindowSystem windows;
  install::testing::RecordingLibrary library;
  std::vector<std::uintptr_t> messages;
};

TEST_F(PluginsComponentTest, LoadTimeCallReachesTheStateAndTheFormThroughThePublishedAddress) {
  Program program(platform, windows, &library);
  program.create_main_window();
  EXPECT_EQ(program.state().excluded_files, "readme.txt");
  EXPECT_EQ(program.main().form().caption(ui::k_path_edit), "D:\\Else");
  EXPECT_TRUE(messages.empty()) << "page 1 was announced before the plug-ins were loaded";
  program.main().form().fire(ui::k_custom_button, ui::ControlEvent::click);
  EXPECT_EQ(messages, std::vector<std::uintptr_t>{1002});
  EXPECT_TRUE(program.main().form().visible(ui::k_install_button)) << "page 1 kept";
}

TEST_F(PluginsComponentTest, AProgramThatEndsWithdrawsItselfFromTheCallbacks) {
  { Program program(platform, windows, &library); }
  // The inner block has already destroyed the program here.
  EXPECT_EQ(ui::callback_target(), nullptr);
}

}  // namespace
}  // namespace jev::app
