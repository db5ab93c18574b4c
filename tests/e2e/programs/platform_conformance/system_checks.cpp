// System facts, processes, links, .reg import, modules and resources through the Windows
// backend. Values that only Linux can judge are printed as "info" lines for the script.
#include <cstdio>

#include "conformance.h"
#include "platform/csidl.h"

namespace jev::conformance {
namespace {

using namespace jev::platform;

// Asks the backend about the system, starts processes, makes a link, imports a .reg file and loads
// modules, checking what can be judged from inside and printing the rest as "info" lines. The
// program has to be started under its own name with "arg-one" on the command line. The link and
// the .reg file go into k_base, so the file checks must have made that folder before. Path endings
// are compared with only ASCII letters folded, independent of the locale.
bool ends_with_nocase(const std::string& text, const std::string& tail) {
  // Without this test the unsigned subtraction in the loop would wrap for a text shorter than the
  // tail.
  if (text.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char a = text[text.size() - tail.size() + i], b = tail[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

void facts(Platform& p, Checker& c) {
  System& s = p.system;
  c.check(s.is_64bit_process() && s.is_64bit_windows(), "64-bit process on 64-bit Windows");
  WindowsVersion v = s.version();
  c.check(v.major >= 5, "version", std::to_string(v.major) + "." + std::to_string(v.minor));
  std::printf("info user_name=%s\n", s.user_name().c_str());
  // The environment lookup gives an optional, so an unset USERNAME fails the comparison.
  c.check(!s.user_name().empty() && s.environment("USERNAME") == s.user_name(), "user name");
  // The desktop path must come without a trailing backslash, while the temp folder in the file
  // checks must have one.
  std::string desktop = s.special_folder(k_csidl_desktopdirectory);
  c.check(!desktop.empty() && desktop.back() != '\\' && p.files.is_directory(desktop),
          "desktop folder", desktop);
  c.check(ends_with_nocase(s.windows_directory(), ":\\windows"), "windows directory",
          s.windows_directory());
  c.check(!s.environment("JEV_SURELY_NOT_SET"), "unset variable");
  c.check(s.environment("SystemRoot").has_value(), "SystemRoot is set");
  c.check(ends_with_nocase(s.own_path(), "\\platform_conformance.exe"), "own path", s.own_path());
  std::printf("info command_line=%s\n", s.own_command_line().c_str());
  c.check(s.own_command_line().find("arg-one") != std::string::npos, "own command line");
  // The size is tested first, so an empty or short resource fails the check and is not indexed.
  Bytes key = s.own_resource("KEY", 250);
  c.check(key.size() >= 3 && key[0] == 'J' && key[1] == 'E' && key[2] == 'V', "KEY resource");
  c.check(s.own_resource("key", 250) == key, "resource type ignores case");
  c.check(s.own_resource("KEY", 251).empty(), "missing resource");
  // The unsigned difference holds even when the counter wraps: from 0xFFFFFFF0 to 0x22 is 50. The
  // value is printed rather than checked.
  std::uint32_t t0 = s.tick_count();
  s.sleep_ms(50);
  std::printf("info ticks_after_50ms_sleep=%u\n", static_cast<unsigned>(s.tick_count() - t0));
}

void processes(Platform& p, Checker& c) {
  // A distinctive exit code shows that the call waited and passed the child's own result on; the
  // shell variant below uses 3, so a leftover 7 would be noticed.
  ProcessResult r = p.processes.create("cmd.exe /c exit 7", "", ShowWindow::hidden, true);
  c.check(r.started && r.exit_code == 7, "create and wait", std::to_string(r.exit_code));
  r = p.processes.create("C:\\no\\such\\program.exe", "", ShowWindow::hidden, true);
  c.check(!r.started && r.os_error != 0, "create a missing program", std::to_string(r.os_error));
  r = p.processes.shell_execute("cmd.exe", "/c exit 3", "C:\\", "", ShowWindow::hidden, true);
  c.check(r.started && r.exit_code == 3, "shell execute and wait", std::to_string(r.exit_code));
}

void shell(Platform& p, Checker& c) {
  ShellLink link;
  link.path = k_base + "\\" + k_link;
  link.target = p.system.own_path();
  link.arguments = "arg-one";
  link.working_directory = k_base;
  link.description = k_content;
  link.icon_path = p.system.own_path();
  c.check(p.shell.create_link(link) && p.files.exists(link.path), "create link");
  // Only the path changes, so the failure can be put down to the missing folder.
  link.path = k_base + "\\missing folder\\x.lnk";
  c.check(!p.shell.create_link(link), "link into a missing folder fails");

  const std::string reg = k_base + "\\import.reg";
  const std::string text =
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\JevConformance\\Imported]\r\n"
      "\"from\"=\"regedit\"\r\n";
  auto f = p.files.open(reg, Access::write, Share::none, Disposition::create_always);
  bool written = f && f->write(text.data(), text.size());
  // The file was opened with Share::none, so it must be closed before the import can read it.
  f.reset();
  c.check(written && p.shell.import_reg_file(reg), "import .reg file");
  auto v = p.registry.read_value(RegRoot::current_user, "Software\\JevConformance\\Imported",
                                 "from", RegView::default_view);
  // Length 8 counts the terminating zero after "regedit".
  c.check(v && std::string(v->data.begin(), v->data.end()) == std::string("regedit", 8),
          "imported value is there");
  std::printf("info pin_caption=%s\n", p.shell.module_string("shell32.dll", 5386).c_str());
}

void modules(Platform& p, Checker& c) {
  void* kernel = p.modules.load("kernel32.dll");
  c.check(kernel != nullptr, "load a module");
  c.check(p.modules.find_export(kernel, "GetTickCount") != nullptr, "find an export");
  c.check(p.modules.find_export(kernel, "JevNoSuchExport") == nullptr, "missing export");
  c.check(p.modules.load("C:\\no\\such.dll") == nullptr, "missing module");
  p.pump.pump_pending();
  // Reaching this line is the result: a pump that waited for further messages would hang before
  // it.
  c.check(true, "pump returns");
}

}  // namespace

void system_checks(Platform& p, Checker& c) {
  facts(p, c);
  processes(p, c);
  shell(p, c);
  modules(p, c);
}

}  // namespace jev::conformance
