// The command runner and its preprocessors over the fake platform.
#include "install/run_programs.h"

#include <gtest/gtest.h>

#include "unit/install/wizard_fixture.h"

namespace jev::install {
namespace {

// Follows a configured command from its raw text to the launch recorded by the fake platform. The
// small text helpers are tested alone: the system filter, the folder of a path and the conversion
// of a multi-line command into a batch file. The later tests run whole commands, then the program
// lists before and after extraction, and read the fake's process log.
TEST(ApplyOsFilter, SysTokens) {
  struct Case {
    const char* command;
    bool is64;
    const char* result;
  };
  // A well-formed token is removed when it names the running system, and otherwise the whole
  // command is emptied. With [sys=32,64] one match is enough; xp matches neither. A token without
  // its closing bracket or with an empty list is not recognised, so the command stays as it was.
  const Case cases[] = {
      {"[sys=64]C:\\a.exe", true, "C:\\a.exe"},
      {"[sys=64]C:\\a.exe", false, ""},
      {"[sys=32]C:\\a.exe", false, "C:\\a.exe"},
      {"[sys=32]C:\\a.exe", true, ""},
      {"[sys=32,64]C:\\a.exe", true, "C:\\a.exe"},
      {"[sys=32,64]C:\\a.exe", false, "C:\\a.exe"},
      {"[sys=xp]C:\\a.exe", true, ""},
      {"[sys=xp]C:\\a.exe", false, ""},
      {"[sys=64 C:\\a.exe", true, "[sys=64 C:\\a.exe"},
      {"[sys=]C:\\a.exe", false, "[sys=]C:\\a.exe"},
  };
  for (const Case& c : cases) {
    std::string command = c.command;
    apply_os_filter(command, c.is64);
    EXPECT_EQ(command, c.result) << c.command << " on " << (c.is64 ? 64 : 32);
  }
}

TEST(DirectoryOf, LastBackslash) {
  // The result has no trailing backslash, and a name without a folder is returned whole.
  EXPECT_EQ(directory_of("C:\\App\\a.exe"), "C:\\App");
  EXPECT_EQ(directory_of("a.exe"), "a.exe");
  EXPECT_EQ(directory_of("C:\\\x95\x5C"), "C:");  // a trail byte 0x5C is no separator
}

class RunProgramsTest : public testing::WizardFixture, public ::testing::Test {};

// A quoted program goes through the shell, split into file, parameters and folder, and so does a
// quoted web address. The unquoted line is started as a process with its text intact. With nothing
// after the closing quote the parameters are empty.
TEST_F(RunProgramsTest, CommandKinds) {
  run_command_line(platform, "\"C:\\Program Files\\App\\a.exe\" /s", true, true, false);
  run_command_line(platform, "notepad.exe C:\\x.txt", false, true, false);
  run_command_line(platform, "\"http://example.com/x\"", false, false, false);
  run_command_line(platform, "\"C:\\App\\main.exe\"", false, false, true);
  const auto& calls = fake.processes.calls;
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_TRUE(calls[0].shell);
  EXPECT_EQ(calls[0].file, "C:\\Program Files\\App\\a.exe");
  EXPECT_EQ(calls[0].parameters, "/s");
  EXPECT_EQ(calls[0].directory, "C:\\Program Files\\App");
  EXPECT_EQ(calls[0].verb, "open");
  EXPECT_TRUE(calls[0].wait);
  EXPECT_EQ(calls[0].show, platform::ShowWindow::hidden);
  EXPECT_FALSE(calls[1].shell);
  EXPECT_EQ(calls[1].command_line, "notepad.exe C:\\x.txt");
  EXPECT_TRUE(calls[2].shell);
  EXPECT_EQ(calls[2].file, "http://example.com/x");
  EXPECT_EQ(calls[3].file, "C:\\App\\main.exe");
  EXPECT_EQ(calls[3].parameters, "");
  EXPECT_EQ(calls[3].directory, "C:\\App");
}

// The leading CMD /C is dropped and %ET% becomes a line break, so the two commands end up as two
// lines of the file. The returned path is in quotes, the form the runner takes for a program.
TEST_F(RunProgramsTest, MultilineCommandBecomesABatchFile) {
  const std::string quoted =
      prepare_multiline_command(state, platform, "CMD /C del a.tmp%ET%del b.tmp");
  // Guards the steps below: on a shorter text, size() - 2 would wrap around.
  ASSERT_GE(quoted.size(), 2u);
  EXPECT_EQ(quoted.front(), '"');
  const std::string path = quoted.substr(1, quoted.size() - 2);
  EXPECT_EQ(path.substr(path.size() - 4), ".bat");
  EXPECT_EQ(fake.files.read_text(path), "del a.tmp\r\ndel b.tmp");
}

TEST_F(RunProgramsTest, NonExternalEntryRunsInsideTheInstallPath) {
  state.install_path = "C:\\App";
  state.pre_extract_programs.push_back({"", "tool.exe -x", false, true});
  state.post_install_programs.push_back({"", "[sys=32]after.exe", false, false});
  run_pre_extract_programs(context);
  run_post_install_programs(context);  // emptied on 64-bit Windows: nothing starts
  // Counts both lists together: the relative tool.exe was started under the install path, and the
  // emptied entry added nothing.
  ASSERT_EQ(fake.processes.calls.size(), 1u);
  EXPECT_EQ(fake.processes.calls[0].file, "C:\\App\\tool.exe");
  EXPECT_EQ(fake.processes.calls[0].parameters, "-x");
  EXPECT_TRUE(fake.processes.calls[0].wait);
}

}  // namespace
}  // namespace jev::install
