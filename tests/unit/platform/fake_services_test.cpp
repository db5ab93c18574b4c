// The scripted services of the fake backend: system facts, process starts, shell links,
// message and input boxes, modules and the message pump.
#include <gtest/gtest.h>

#include "platform/csidl.h"
#include "platform/fake/fake_platform.h"

namespace jev::platform::fake {
namespace {

TEST(FakeSystem, DefaultFactsFollowBitnessAndUser) {
  FakePlatform fake;
  System& sys = fake.system;
  // The fake starts as 64-bit Windows with a 32-bit process, so the plain program folder is the
  // x86 one and the 64-bit one is reached only through ProgramW6432.
  EXPECT_EQ(sys.special_folder(k_csidl_program_files), "C:\\Program Files (x86)");
  EXPECT_EQ(sys.environment("programfiles"), "C:\\Program Files (x86)");
  EXPECT_EQ(sys.environment("ProgramW6432"), "C:\\Program Files");
  EXPECT_EQ(sys.environment("NOT_SET"), std::nullopt);
  // Special folders exist as directories from the start, so tests can write into them without
  // creating them.
  EXPECT_TRUE(fake.files.is_directory(sys.special_folder(k_csidl_desktopdirectory)));

  fake.facts.is_64bit_windows = false;
  fake.facts.user_name = "\xD5\xC5\xC8\xFD";  // "张三"
  // Folders, environment variables and the temp folder are derived from the facts, so this call
  // has to follow the edits above before the new values are asked for.
  fake.apply_facts();
  EXPECT_EQ(sys.special_folder(k_csidl_program_files), "C:\\Program Files");
  EXPECT_EQ(sys.environment("ProgramFiles(x86)"), std::nullopt);
  EXPECT_EQ(sys.environment("USERPROFILE"), "C:\\Users\\\xD5\xC5\xC8\xFD");
  EXPECT_EQ(fake.files.temp_folder(), "C:\\Users\\\xD5\xC5\xC8\xFD\\AppData\\Local\\Temp\\");
  EXPECT_TRUE(fake.files.is_directory(fake.files.temp_folder()));
  // An unknown folder number gives an empty string, not an error.
  EXPECT_EQ(sys.special_folder(12345), "");
}

TEST(FakeSystem, ResourcesTicksAndExit) {
  FakePlatform fake;
  fake.facts.set_resource("key", 250, {1, 2, 3});
  // The resource name is matched without case, but the type number has to fit: 251 finds nothing.
  EXPECT_EQ(fake.system.own_resource("KEY", 250), (Bytes{1, 2, 3}));
  EXPECT_TRUE(fake.system.own_resource("KEY", 251).empty());
  std::uint32_t start = fake.system.tick_count();
  // The tick count moves by exactly the requested time, which makes the equality below dependable.
  fake.system.sleep_ms(40);
  EXPECT_EQ(fake.system.tick_count(), start + 40);
  try {
    // exit_process leaves by throwing ProcessExit, so FAIL is reached only if it returned. The
    // code is also kept in exit_code for tests that look later.
    fake.system.exit_process(3);
    FAIL() << "exit_process returned";
  } catch (const ProcessExit& e) {
    EXPECT_EQ(e.code, 3);
  }
  EXPECT_EQ(fake.system.exit_code, 3);
}

TEST(FakeProcesses, RecordsStartsAndAnswersFromTheScript) {
  FakePlatform fake;
  Processes& p = fake.processes;
  ProcessResult failed;
  failed.os_error = k_error_file_not_found;
  // Queued results are handed out first. The second start finds the queue empty and succeeds by
  // default; both are recorded in `calls`, the failed one included.
  fake.processes.results.push_back(failed);
  EXPECT_FALSE(p.create("\"C:\\a.exe\" -x", "C:\\", ShowWindow::hidden, true).started);
  ProcessResult ok = p.shell_execute("C:\\b.txt", "", "C:\\", "open", ShowWindow::normal, false);
  EXPECT_TRUE(ok.started);
  ASSERT_EQ(fake.processes.calls.size(), 2u);
  EXPECT_EQ(fake.processes.calls[0].command_line, "\"C:\\a.exe\" -x");
  EXPECT_TRUE(fake.processes.calls[0].wait);
  EXPECT_TRUE(fake.processes.calls[1].shell);
  EXPECT_EQ(fake.processes.calls[1].verb, "open");

  // The handler sees the recorded call and supplies the result, and may act as the program would,
  // here by leaving a file behind.
  fake.processes.handler = [&](const ProcessCall& call) {
    fake.files.write_text("C:\\ran.txt", call.command_line);
    return ProcessResult{true, 7, 0};
  };
  EXPECT_EQ(p.create("tool", "", ShowWindow::normal, true).exit_code, 7u);
  EXPECT_EQ(fake.files.read_text("C:\\ran.txt"), "tool");
}

TEST(FakeShell, LinksAreFilesWithRecordedProperties) {
  FakePlatform fake;
  ShellLink link;
  link.path = fake.system.special_folder(k_csidl_desktopdirectory) + "\\App.lnk";
  link.target = "C:\\Program Files\\App\\app.exe";
  link.arguments = "-x";
  link.icon_index = 2;
  ASSERT_TRUE(fake.shell.create_link(link));
  EXPECT_TRUE(fake.files.exists(link.path));
  // Links are looked up like paths, without regard to case.
  auto found = fake.shell.link_at("c:\\users\\USER\\desktop\\app.LNK");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->target, link.target);
  EXPECT_EQ(found->icon_index, 2);

  // The parent folder is missing, so creation fails, and the link must not be recorded either: the
  // count stays at 1.
  link.path = "C:\\No Such Folder\\App.lnk";
  EXPECT_FALSE(fake.shell.create_link(link));
  EXPECT_EQ(fake.shell.links.size(), 1u);
}

TEST(FakeShell, VerbsBrowsingAndImportsAreScripted) {
  FakePlatform fake;
  Shell& shell = fake.shell;
  EXPECT_TRUE(shell.invoke_verb("C:\\a.exe", "Pin"));
  // With no queued answer the dialog behaves as if cancelled. It is still recorded, which is why
  // two browses are counted below.
  EXPECT_EQ(shell.browse_for_folder("t", "C:\\"), std::nullopt);
  fake.shell.browse_answers.push_back("D:\\Games");
  EXPECT_EQ(shell.browse_for_folder("t", "C:\\"), "D:\\Games");
  // A scripted result decides the import by itself; the file named here was never written, yet the
  // attempt is recorded.
  fake.shell.import_result = false;
  EXPECT_FALSE(shell.import_reg_file("C:\\x.reg"));
  EXPECT_EQ(fake.shell.imports, (std::vector<std::string>{"C:\\x.reg"}));
  EXPECT_EQ(fake.shell.browses.size(), 2u);
  fake.shell.module_strings[{"shell32.dll", 5386}] = "Pin";
  EXPECT_EQ(shell.module_string("SHELL32.DLL", 5386), "Pin");
  EXPECT_EQ(shell.module_string("shell32.dll", 5387), "");
}

TEST(FakeInteraction, AnswersFromQueuesThenDefaults) {
  FakePlatform fake;
  Interaction& ui = fake.interaction;
  struct Case {
    std::uint32_t style;
    int answer;
  };
  // The default is the first button of the set in the low four bits; the bits above pick the icon.
  // 0x24 is a question icon (0x20) plus yes/no (4), so yes; 0x15 is 0x10 plus retry/cancel (5), so
  // retry.
  const Case defaults[] = {{0x00, k_id_ok},  {0x01, k_id_ok},  {0x02, k_id_abort},
                           {0x03, k_id_yes}, {0x24, k_id_yes}, {0x15, k_id_retry}};
  for (const auto& c : defaults) EXPECT_EQ(ui.message_box("t", "c", c.style), c.answer);
  fake.interaction.message_box_answers = {k_id_no};
  EXPECT_EQ(ui.message_box("sure?", "title", 0x24), k_id_no);
  EXPECT_EQ(fake.interaction.message_boxes.back().text, "sure?");

  // The second entry is a scripted cancel. The third call finds the queue empty and gets the same
  // answer by default.
  fake.interaction.input_box_answers = {std::string("secret"), std::nullopt};
  EXPECT_EQ(ui.input_box("pw", "t", true), "secret");
  EXPECT_EQ(ui.input_box("pw", "t", true), std::nullopt);
  EXPECT_EQ(ui.input_box("pw", "t", true), std::nullopt);
  EXPECT_TRUE(fake.interaction.input_boxes[0].masked);
}

// Its address is registered as an export below; the 42 proves that the pointer found is the one
// that was registered.
int plugin_function() {
  return 42;
}

TEST(FakeModules, LoadsRegisteredModulesAndFindsExports) {
  FakePlatform fake;
  fake.modules.add_module("C:\\Temp\\jev_dll\\p.dll",
                          {{"lanfeng_msg", reinterpret_cast<void*>(&plugin_function)}});
  void* m = fake.modules.load("c:\\temp\\JEV_DLL\\P.DLL");
  ASSERT_NE(m, nullptr);
  auto* fn = reinterpret_cast<int (*)()>(fake.modules.find_export(m, "lanfeng_msg"));
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn(), 42);
  // Module paths ignore case, export names do not.
  EXPECT_EQ(fake.modules.find_export(m, "LANFENG_MSG"), nullptr);
  EXPECT_EQ(fake.modules.load("C:\\other.dll"), nullptr);
  // The failed load of other.dll is recorded as well.
  EXPECT_EQ(fake.modules.loads.size(), 2u);

  int ticks = 0;
  fake.pump.on_pump = [&] { ++ticks; };
  // Goes through the interface bundle the program code receives, to show that it leads to the same
  // pump object the test inspects.
  fake.platform().pump.pump_pending();
  EXPECT_EQ(fake.pump.count, 1);
  EXPECT_EQ(ticks, 1);
}

}  // namespace
}  // namespace jev::platform::fake
