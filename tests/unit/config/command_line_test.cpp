// The own command line and the install switches.
#include "config/command_line.h"

#include <gtest/gtest.h>

#include "config/config_texts.h"
#include "unit/config/config_fixture.h"

namespace jev::config {
namespace {

using testing::ConfigFixture;
using testing::ini_section;

struct ArgumentsCase {
  const char* full;
  const char* args;
};

TEST(CommandLineArguments, SkipsTheProgramPathAsTheSystemDoes) {
  const ArgumentsCase cases[] = {
      {"", ""},
      {"\"C:\\a b\\setup.exe\"", ""},
      {"\"C:\\a b\\setup.exe\" -jp", "-jp"},
      {"\"C:\\a b\\setup.exe\"-jp", "-jp"},
      {"\"C:\\a b\\setup.exe\"   -hp  -jp  ", "-hp  -jp"},
      {"C:\\setup.exe", ""},
      {"C:\\setup.exe -jp", "-jp"},
      {"C:\\setup.exe\t-jp", "-jp"},
      // Unquoted program path followed by a quoted argument: the switches before the quote
      // stay (the cut is at the blank after the program path, not at the first quote).
      {"C:\\setup.exe -jp -p\"D:\\My App\"", "-jp -p\"D:\\My App\""},
      {"setup -hp /D=\"x y\"", "-hp /D=\"x y\""},
      // A quote that never closes: the whole text is the program path.
      {"\"C:\\setup.exe -jp", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(command_line_arguments(c.full), c.args) << c.full;
}

struct PathCase {
  const char* args;
  const char* path_switch;
  const char* path;
};

TEST(InstallPathAfterSwitch, EveryFormOfThePathSwitch) {
  const PathCase cases[] = {
      // Directly followed by a quoted path, and by one blank and a quoted path.
      {"-p\"D:\\My App\"", "-p", "D:\\My App"},
      {"-p \"D:\\My App\"", "-p", "D:\\My App"},
      {"-jp -p\"D:\\My App\" -hideend", "-p", "D:\\My App"},
      // Directly followed by an unquoted path: up to the next blank or the end.
      {"-pD:\\App", "-p", "D:\\App"},
      {"-pD:\\App -jp", "-p", "D:\\App"},
      // A blank and an unquoted path: the text after the switch begins with the blank.
      {"-p D:\\App", "-p", ""},
      // Not there, nothing after it, or no path switch configured.
      {"-jp", "-p", ""},
      {"-jp -p", "-p", ""},
      {"-pD:\\App", "", ""},
      // A quote as the first or second character after the switch is no quoted path.
      {"-p\"", "-p", "\""},
      {"-p \"", "-p", ""},
      // The last quote of the arguments closes the path; quotes inside are dropped.
      {"/D=\"C:\\a\" -x \"b\"", "/D=", "C:\\a -x b"},
      // Only the first occurrence of the switch counts.
      {"-pA -pB", "-p", "A"},
      // The whole argument quoted, as launchers pass it: the path up to the closing quote.
      {"\"/D=C:\\Apps\\\xBE\xB2\xC4\xAC \xB0\xB2\xD7\xB0\"",
       "/D=", "C:\\Apps\\\xBE\xB2\xC4\xAC \xB0\xB2\xD7\xB0"},  // 静默 安装
      {"-hp \"/D=C:\\My App\" -hideend \"x\"", "/D=", "C:\\My App"},
      {"\"-pD:\\App\"", "-p", "D:\\App"},
      {"\"/D=\"", "/D=", ""},
      // An opening quote without a closing one: the forms above.
      {"\"/D=C:\\App -jp", "/D=", "C:\\App"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(install_path_after_switch(c.args, c.path_switch), c.path) << c.args;
}

struct SwitchCase {
  const char* args;
  const char* mode;  // expected install_mode
  int finish_state;
};

TEST(ApplyInstallSwitches, DefaultSwitchesAndPrecedence) {
  const InstallSwitches defaults{"", "-jp", "-hideend", "-hp"};
  const SwitchCase cases[] = {
      {"", "", 0},
      {"-jp", "\xD6\xB1\xBD\xD3\xB0\xB2\xD7\xB0", 0},      // 直接安装
      {"-hp", "\xBA\xF3\xCC\xA8\xB0\xB2\xD7\xB0", 0},      // 后台安装
      {"-jp -hp", "\xBA\xF3\xCC\xA8\xB0\xB2\xD7\xB0", 0},  // background wins
      {"-hp -jp -hideend", "\xBA\xF3\xCC\xA8\xB0\xB2\xD7\xB0", -1},
      {"-hideend", "", -1},
      // A switch inside another argument counts as present.
      {"-p\"D:\\x-jp\"", "\xD6\xB1\xBD\xD3\xB0\xB2\xD7\xB0", 0},
      {"-JP", "", 0},  // case-sensitive
  };
  for (const auto& c : cases) {
    State state;
    apply_install_switches(state, defaults, c.args);
    EXPECT_EQ(state.install_mode, c.mode) << c.args;
    EXPECT_EQ(state.finish_page_state, c.finish_state) << c.args;
    EXPECT_EQ(state.cmdline_install_path, "") << c.args;
  }
}

class CommandLineSwitches : public ConfigFixture {};

TEST_F(CommandLineSwitches, ConfiguredSwitchesReplaceTheDefaults) {
  write_config_file(
      "data.ini",
      ini_section(k_switch_section,
                  {{"p", "/D="}, {"jp", "/direct"}, {"hideend", ""}, {"hp", "/silent"}}));
  fake.facts.own_command_line = "\"C:\\pkg\\setup.exe\" /silent -hideend /D=\"E:\\My Soft\"";
  read_command_line_switches(state, platform);
  EXPECT_EQ(state.install_mode, k_mode_background);
  EXPECT_EQ(state.finish_page_state, -1);  // empty hideend takes the default
  EXPECT_EQ(state.cmdline_install_path, "E:\\My Soft");
}

TEST_F(CommandLineSwitches, DefaultSwitchTextIsNotActiveWhenAnotherIsConfigured) {
  write_config_file("data.ini", ini_section(k_switch_section, {{"jp", "/direct"}}));
  fake.facts.own_command_line = "\"C:\\pkg\\setup.exe\" -jp";
  read_command_line_switches(state, platform);
  EXPECT_EQ(state.install_mode, "");
}

TEST_F(CommandLineSwitches, PathSwitchAbsentFromTheCommandLineLeavesNoPath) {
  write_config_file("data.ini", ini_section(k_switch_section, {{"p", "-p"}}));
  fake.facts.own_command_line = "\"C:\\pkg\\setup.exe\" -jp";
  read_command_line_switches(state, platform);
  EXPECT_EQ(state.cmdline_install_path, "");
  EXPECT_EQ(state.install_mode, k_mode_direct);
}

TEST_F(CommandLineSwitches, WithoutConfigurationTheDefaultsApply) {
  state.config_dir.clear();
  // A data.ini in the current directory must not be read.
  ASSERT_TRUE(
      fake.files.write_text("C:\\data.ini", ini_section(k_switch_section, {{"hp", "-jp"}})));
  fake.facts.own_command_line = "C:\\pkg\\setup.exe -jp";
  read_command_line_switches(state, platform);
  EXPECT_EQ(state.install_mode, k_mode_direct);
}

TEST_F(CommandLineSwitches, NoArgumentsChangeNothing) {
  state.install_mode = "x";
  state.finish_page_state = 1;
  read_command_line_switches(state, platform);
  EXPECT_EQ(state.install_mode, "x");
  EXPECT_EQ(state.finish_page_state, 1);
  EXPECT_EQ(state.cmdline_install_path, "");
}

}  // namespace
}  // namespace jev::config
