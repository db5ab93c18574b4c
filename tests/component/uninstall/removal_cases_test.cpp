// What a background uninstall removes and keeps, run as the whole generated uninstaller over the
// fake platform, for installations a user really meets: known folders as install directory,
// an existing folder with the user's empty folders, a drive root, a file held open, a renamed
// install folder, a key of another program's named like a flagged value, a program group holding
// a user's file, settings of an earlier version, and settings that find nothing.
#include <gtest/gtest.h>

#include "app/program.h"
#include "common/exit_codes.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/ui_fake_windows.h"
#include "ui/ui_names.h"
#include "uninstall/uninstall_wizard_texts.h"
#include "unit/uninstall/uninstall_fixture.h"

namespace jev::app {
namespace {

using platform::RegRoot;
using platform::RegView;

// install() writes this key and entry_exists() looks it up. Both must use the local machine root
// and the 32-bit view, or the entry checks would look in a different place from the one that was
// filled.
constexpr char k_uninstall_key[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App";
constexpr char k_programs[] =
    "C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";

using uninstall::testing::text_value;

// An installation of product "App" into `dir` (created unless it is there), with a.txt,
// sub\b.txt, uninst.exe and uninst.dat and the uninstall entry, and the uninstaller's work
// directory as the launcher leaves it.
struct Installed {
  // The program's own path points into the work directory because the uninstaller runs from a copy
  // there, which leaves uninst.exe in the install directory free to be removed. The path is built
  // from work_dir, so the order of these lines matters.
  Installed() {
    fake.apply_facts();
    temp = fake.files.temp_folder();
    work_dir = temp + "Uninstall\\w";
    fake.files.make_directories(work_dir);
    fake.facts.own_path = work_dir + "\\uninst.exe";
    settings.background_switch = "/S";
    // Present but empty, which differs from absent: the case with an earlier version's settings
    // resets both of these to leave them out altogether.
    settings.directories = "";
    settings.registry_kinds = "";
  }
  // Files and folders as the install left them; `made` says whether it created `dir`.
  void install(const std::string& dir, bool made = true) {
    install_dir = dir;
    // A drive root already ends in a backslash, so "D:\" stays as it is while "C:\App" becomes
    // "C:\App\". All recorded paths below are made by appending to this.
    const std::string base = dir.back() == '\\' ? dir : dir + "\\";
    if (!fake.files.exists(dir)) fake.files.make_directories(dir);
    // uninst.dat is not written here. Its bytes hold the settings, which a case may still change,
    // so uninstall() writes it just before the run.
    for (const char* name : {"a.txt", "sub\\b.txt", "uninst.exe"}) {
      fake.files.write_text(base + name, name);
    }
    settings.install_path = dir;
    settings.paths = base + "a.txt\r\n" + base + "sub\\b.txt\r\n" + base + "uninst.exe\r\n" + base +
                     "uninst.dat";
    // With `made` true, "C:\App" gives the two lines "C:\App" and "C:\App\sub". With `made` false,
    // "C:\Tools" gives only "C:\Tools\sub", so nothing recorded claims the folder that was there
    // before.
    settings.directories = (made ? dir + "\r\n" : std::string()) + base + "sub";
    fake.registry.write_value(RegRoot::local_machine, k_uninstall_key, "DisplayName",
                              text_value("App"), RegView::view_32);
  }
  // Runs uninst.exe's copy with the launcher's arguments for `launched_from` (default: the
  // install directory as the launcher passes it, "D:" for "D:\") and the background switch.
  std::optional<int> uninstall(std::string launched_from = "") {
    if (launched_from.empty()) launched_from = install_dir;
    // Turns "D:\" into "D:", so that the base below becomes "D:\" again and not a path with two
    // backslashes. Longer paths such as "C:\App" are left alone.
    if (launched_from.size() == 3 && launched_from[1] == ':') launched_from.pop_back();
    const std::string base = launched_from + "\\";
    fake.files.make_directories(work_dir);  // an earlier run removed its own
    // Built at the time of the run, so edits that a case makes to the settings after install() are
    // included.
    const std::string data =
        uninstall::testing::uninst_dat_bytes(settings.text(), stored.joined(), "");
    fake.files.write_text(base + "uninst.dat", data);
    // The running copy is uninst.dat without its first byte, so both files carry the same
    // settings.
    fake.files.write_text(fake.facts.own_path, data.substr(1));
    // The last argument must equal settings.background_switch, which the constructor sets to "/S";
    // it is what makes this a background run.
    fake.facts.own_command_line = "\"" + fake.facts.own_path + "\" \"" + launched_from + "\" \"" +
                                  work_dir + "\" " + std::string(uninstall::k_arg_uninstall) +
                                  " /S";
    std::optional<int> code;
    program = std::make_unique<Program>(platform, windows);
    // The fake platform ends the process by throwing ProcessExit, which may come from the creation
    // of the window or from the tick. If neither throws, the result stays empty and a comparison
    // with an expected exit code fails.
    try {
      program->create_main_window();
      // Runs when the main window exists but the timer has not yet fired, so a case can change the
      // disk between start and removal.
      if (before_tick) before_tick();
      windows.tick_period(1);
    } catch (const platform::fake::ProcessExit& end) {
      code = end.code;
    }
    return code;
  }
  bool exists(const std::string& path) { return fake.files.exists(path); }
  bool entry_exists() {
    return fake.registry.key_exists(RegRoot::local_machine, k_uninstall_key, RegView::view_32);
  }
  // Valid only after uninstall() has created the program. The program is kept after its exit so
  // that the captions it ended with can still be read.
  ui::Form& form() { return program->main().form(); }

  // The order of these members matters: the platform is made from the fake, and the program,
  // declared last, is destroyed before the platform and windows it was given.
  platform::fake::FakePlatform fake;
  platform::Platform platform = fake.platform();
  platform::fake::FakeWindowSystem windows;
  std::string temp;
  std::string work_dir;
  std::string install_dir;
  uninstall::testing::Settings settings;
  uninstall::testing::StoredFiles stored;
  std::function<void()> before_tick;
  std::unique_ptr<Program> program;
};

// One installation and what must be true after its uninstall. `arrange` must call install() and
// may then edit the settings; `gone` and `stays` hold files or folders; the exit code also decides
// whether the uninstall entry is expected to remain.
struct Case {
  const char* name;
  std::function<void(Installed&)> arrange;
  int exit_code;
  std::vector<std::string> gone;
  std::vector<std::string> stays;
  // Optional, for what the two path lists cannot express, such as registry values and captions. An
  // empty function is skipped.
  std::function<void(Installed&)> check = {};
};

// The profile, Documents and the Windows folder, each with the user's empty folder and folders
// of the system inside, and a settings record that claims the folder itself.
std::vector<Case> known_folder_cases() {
  std::vector<Case> cases;
  const std::pair<const char*, std::vector<std::string>> folders[] = {
      {"C:\\Users\\user", {"Desktop", "Documents", "Favorites", "Music", "Downloads"}},
      {"C:\\Users\\user\\Documents", {}},
      {"C:\\Windows", {"Fonts", "SysWOW64", "system32"}},
  };
  for (const auto& [folder, inside] : folders) {
    const std::string dir = folder;
    std::vector<std::string> stays = {dir, dir + "\\MyEmpty"};
    for (const std::string& name : inside) stays.push_back(dir + "\\" + name);
    // The captures are copies because the function runs after this one has returned, when the
    // local table of folders no longer exists.
    cases.push_back({folder,
                     [dir, inside](Installed& i) {
                       // This folder is never recorded, whereas the system's folders are added to
                       // the record below. The case thus covers both reasons to stay: not being
                       // recorded, and being protected in spite of a record.
                       i.fake.files.make_directories(dir + "\\MyEmpty");
                       for (const std::string& name : inside) {
                         i.fake.files.make_directories(dir + "\\" + name);
                       }
                       i.install(dir, false);
                       // As edited by hand: the folder and the system's inside it.
                       for (const std::string& name : inside) {
                         *i.settings.directories += "\r\n" + dir + "\\" + name;
                       }
                       *i.settings.directories += "\r\n" + dir;
                     },
                     common::k_exit_success,
                     {dir + "\\a.txt", dir + "\\sub", dir + "\\uninst.exe", dir + "\\uninst.dat"},
                     stays});
  }
  return cases;
}

std::vector<Case> cases() {
  std::vector<Case> all = known_folder_cases();
  const std::vector<Case> more = {
      {"existing folder with the user's empty folders",
       [](Installed& i) {
         // Made before the install and not recorded, so even a nested chain of empty folders must
         // survive the clearing of the install directory.
         i.fake.files.make_directories("C:\\Tools\\Empty\\Deeper");
         i.install("C:\\Tools", false);
       },
       common::k_exit_success,
       {"C:\\Tools\\a.txt", "C:\\Tools\\sub", "C:\\Tools\\uninst.exe", "C:\\Tools\\uninst.dat"},
       {"C:\\Tools\\Empty\\Deeper"}},
      {"drive root",
       [](Installed& i) {
         i.fake.files.make_directories("D:\\Mine");
         i.install("D:\\", false);
       },
       common::k_exit_success,
       {"D:\\a.txt", "D:\\sub", "D:\\uninst.exe", "D:\\uninst.dat"},
       {"D:\\Mine"},
       [](Installed& i) { EXPECT_TRUE(i.fake.files.is_directory("D:\\")); }},
      {"renamed install folder",
       [](Installed& i) {
         i.install("C:\\App");
         i.settings.install_path = "C:\\Old Name";
         // The files lie in C:\App while each recorded path names the old folder, so "C:\Old
         // Name\a.txt" has to be taken as "C:\App\a.txt". The second path is in lower case, so the
         // match of the old folder must ignore case.
         i.settings.paths =
             "C:\\Old Name\\a.txt\r\nc:\\old name\\sub\\b.txt\r\n"
             "C:\\Old Name\\uninst.exe\r\nC:\\Old Name\\uninst.dat";
         i.settings.directories = "C:\\Old Name\r\nC:\\Old Name\\sub";
       },
       common::k_exit_success,
       {"C:\\App"},
       {}},
      {"the settings in the work folder removed by another run",
       [](Installed& i) {
         i.install("C:\\App");
         // The hook is stored in the same object that it refers to, so the reference stays valid
         // for as long as the hook can be called.
         i.before_tick = [&i] { i.fake.files.remove_file(i.work_dir + "\\uninst.ini"); };
       },
       common::k_exit_success,
       {"C:\\App"},
       {}},
      {"nothing recorded is where the settings say",
       [](Installed& i) {
         i.install("C:\\App");
         i.settings.install_path = "C:\\Elsewhere";
         // These paths lie neither on the disk nor below the recorded install path, so they cannot
         // be carried over to C:\App as in the renamed folder case. The directory list from
         // install() still names C:\App, yet its files must stay.
         i.settings.paths = "C:\\Other\\a.txt\r\nC:\\Other\\uninst.exe";
       },
       common::k_exit_uninstall_incomplete,
       {},
       {"C:\\App\\a.txt", "C:\\App\\uninst.exe", "C:\\App\\uninst.dat"},
       [](Installed& i) {
         EXPECT_TRUE(i.entry_exists());
         // The message names the folder the uninstaller was launched for, not the C:\Elsewhere of
         // the settings.
         EXPECT_EQ(i.form().caption(ui::k_info_label),
                   std::string(uninstall::k_text_nothing_found) + "C:\\App");
       }},
      {"a key of another program named like a flagged value",
       [](Installed& i) {
         i.install("C:\\App");
         auto& reg = i.fake.registry;
         reg.write_value(RegRoot::current_user, "Software\\Vendor", "Settings", text_value("ours"),
                         RegView::view_64);
         // "Settings" is now both a value of Vendor and a subkey of it with content of its own.
         // The record below marks the path as a key, yet only the value may go.
         reg.write_value(RegRoot::current_user, "Software\\Vendor\\Settings", "Theirs",
                         text_value("t"), RegView::view_64);
         reg.write_value(RegRoot::current_user, "Software\\Made", "Only", text_value("ours"),
                         RegView::view_64);
         i.settings.registry =
             "HKEY_CURRENT_USER\\Software\\Vendor\\Settings\r\nHKEY_CURRENT_"
             "USER\\Software\\Made\\Only";
         // One line for each line of the registry list, in the same order.
         i.settings.registry_kinds = "key\r\nkey";
       },
       common::k_exit_success,
       {"C:\\App"},
       {},
       [](Installed& i) {
         auto& reg = i.fake.registry;
         EXPECT_FALSE(reg.read_value(RegRoot::current_user, "Software\\Vendor", "Settings",
                                     RegView::view_64));
         EXPECT_TRUE(reg.read_value(RegRoot::current_user, "Software\\Vendor\\Settings", "Theirs",
                                    RegView::view_64));
         EXPECT_FALSE(reg.key_exists(RegRoot::current_user, "Software\\Made", RegView::view_64))
             << "a key the install made goes once empty";
       }},
      {"program group holding a user's file",
       [](Installed& i) {
         i.install("C:\\App");
         const std::string group = std::string(k_programs) + "\\App";
         i.fake.files.write_text(group + "\\App.lnk", "link");
         i.fake.files.write_text(group + "\\mine.txt", "mine");
         // A group of the same name in the folder for all users. It is not recorded, so it must
         // stay although the user's own group is cleaned.
         i.fake.files.write_text(
             "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\App\\Shared.lnk", "link");
         i.settings.shortcuts = {group + "\\App.lnk,"};
         *i.settings.directories += "\r\n" + group;
       },
       common::k_exit_success,
       {std::string(k_programs) + "\\App\\App.lnk"},
       {std::string(k_programs) + "\\App\\mine.txt",
        "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\App\\Shared.lnk"}},
      {"settings of an earlier version",
       [](Installed& i) {
         i.fake.files.make_directories("C:\\App\\UserEmpty");
         i.install("C:\\App");
         // Without this list nothing says which folders the install created. The emptied "sub" is
         // still expected to go, while the user's empty folder must stay and so keeps C:\App.
         i.settings.directories.reset();
         i.settings.registry_kinds.reset();
         i.fake.registry.write_value(RegRoot::current_user, "Software\\Vendor", "Settings",
                                     text_value("ours"), RegView::view_64);
         i.fake.registry.write_value(RegRoot::current_user, "Software\\Vendor\\Settings", "x",
                                     text_value("t"), RegView::view_64);
         i.settings.registry = "HKEY_CURRENT_USER\\Software\\Vendor\\Settings";
       },
       common::k_exit_success,
       {"C:\\App\\a.txt", "C:\\App\\sub", "C:\\App\\uninst.exe"},
       {"C:\\App\\UserEmpty"},
       [](Installed& i) {
         EXPECT_TRUE(i.fake.registry.key_exists(RegRoot::current_user, "Software\\Vendor\\Settings",
                                                RegView::view_64));
       }},
  };
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

// Each case gets a fresh Installed, so no files, registry values or settings carry over to the
// next one.
TEST(UninstallRemovalCases, RemoveWhatTheInstallationMadeAndNothingElse) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Installed i;
    c.arrange(i);
    EXPECT_EQ(i.uninstall(), c.exit_code);
    for (const std::string& path : c.gone) EXPECT_FALSE(i.exists(path)) << path;
    for (const std::string& path : c.stays) EXPECT_TRUE(i.exists(path)) << path;
    // The entry goes only with a complete removal; after any other exit code it must remain, so
    // that the uninstall can be started again.
    EXPECT_EQ(i.entry_exists(), c.exit_code != common::k_exit_success);
    if (c.check) c.check(i);
  }
}

TEST(UninstallRemovalCases, AFileHeldOpenIsNamedAndASecondRunRemovesTheRest) {
  Installed i;
  i.install("C:\\App");
  i.fake.files.lock("C:\\App\\sub\\b.txt", true);
  EXPECT_EQ(i.uninstall(), common::k_exit_uninstall_incomplete);
  EXPECT_EQ(i.form().caption(ui::k_status_label), uninstall::k_text_uninstall_incomplete);
  // The comparison is exact, so only the locked file may be named, although uninst.exe and
  // uninst.dat stay as well.
  EXPECT_EQ(i.form().caption(ui::k_info_label),
            std::string(uninstall::k_text_items_stayed) + "\r\nC:\\App\\sub\\b.txt");
  EXPECT_FALSE(i.exists("C:\\App\\a.txt"));
  for (const char* stays : {"C:\\App\\sub\\b.txt", "C:\\App\\uninst.exe", "C:\\App\\uninst.dat"}) {
    EXPECT_TRUE(i.exists(stays)) << stays;
  }
  EXPECT_TRUE(i.entry_exists());

  i.fake.files.lock("C:\\App\\sub\\b.txt", false);
  // a.txt is already gone from the first run but is still recorded. A missing file must therefore
  // not make the second run incomplete.
  EXPECT_EQ(i.uninstall(), common::k_exit_success);
  EXPECT_FALSE(i.exists("C:\\App"));
  EXPECT_FALSE(i.entry_exists());
}

}  // namespace
}  // namespace jev::app
