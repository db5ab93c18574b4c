// The removal of installed items over the fake platform: its order, the progress, the views of
// registry entries, the guards against settings that name what this program never made, and
// the report of what stayed.
#include "uninstall/removal.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/keyed_record.h"
#include "config/state.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/ui_fake_windows.h"
#include "ui/main_form.h"
#include "ui/ui_names.h"
#include "uninstall/removal_guard.h"
#include "uninstall/uninstall_context.h"
#include "uninstall/uninstall_records.h"
#include "uninstall/uninstall_wizard_texts.h"
#include "unit/uninstall/uninstall_fixture.h"

namespace jev::uninstall {
namespace {

using platform::RegRoot;
using platform::RegView;

// Two folders below the drive root, which the guard cases rely on: from here "..\.." is C:\, so a
// recorded path with two such steps and "Other\data.txt" names C:\Other\data.txt.
constexpr char k_install[] = "C:\\Program Files (x86)\\App";
constexpr char k_desktop_link[] = "C:\\Users\\user\\Desktop\\App.lnk";
constexpr char k_programs[] =
    "C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
constexpr char k_all_users_programs[] = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
constexpr char k_uninstall_key_path[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App";
// GBK texts of the page.
constexpr char k_deleting_file[] = "\xC9\xBE\xB3\xFD\xCE\xC4\xBC\xFE: ";       // 删除文件:
constexpr char k_deleting_directory[] = "\xC9\xBE\xB3\xFD\xC4\xBF\xC2\xBC: ";  // 删除目录:
constexpr char k_deleting_registry[] = "\xC9\xBE\xB3\xFD\xD7\xA2\xB2\xE1\xCF\xEE: ";  // 删除注册项:
// [软件卸载配置] with 快捷方式个数 and 快捷方式N keys.
constexpr char k_section[] = "[\xC8\xED\xBC\xFE\xD0\xB6\xD4\xD8\xC5\xE4\xD6\xC3]\r\n";
// Ends in "=", while the key below does not, because there a number has to come between the name
// and the sign.
constexpr char k_shortcut_count[] = "\xBF\xEC\xBD\xDD\xB7\xBD\xCA\xBD\xB8\xF6\xCA\xFD=";
// The count key begins with these same bytes, so only what follows them, a number or more text,
// tells the two kinds of line apart.
constexpr char k_shortcut_key[] = "\xBF\xEC\xBD\xDD\xB7\xBD\xCA\xBD";

using uninstall::testing::text_value;

// A fresh fake machine with a main window and the state of a program started in uninstall mode. A
// test puts files and registry values on the fake, records in state what the install is supposed
// to have made, calls run, and then looks at the fake and the state again.
struct RemovalFixture {
  RemovalFixture() {
    fake.apply_facts();
    main.create();
    // The program runs from a work folder in the temp folder and not from the install directory.
    // So the uninst.exe in the install directory is a separate file from own_path, and tests can
    // watch when it goes.
    work = fake.files.temp_folder() + "Uninstall\\w1";
    fake.files.make_directories(work);
    state.run_mode = config::k_mode_uninstall;
    state.product_name = "App";
    state.main_program_name = "app.exe";
    // Element 0 is the install directory and element 1 the work folder. Tests replace element 0 to
    // try other install directories, or clear the list to play a start without arguments.
    state.uninstall_args = {k_install, work};
    state.own_path = work + "\\uninst.exe";
    // One placeholder entry is how the state says that no registry items were recorded. A test
    // that needs items replaces the whole list.
    state.uninstall_registry_items = {std::string(common::k_empty_placeholder)};
  }

  // Records nothing for removal, so it also serves for files that belong to the user. The
  // assertion leaves only this helper when it fails: the test is marked as failed but goes on.
  void file(const std::string& path) { ASSERT_TRUE(fake.files.write_text(path, "x")); }
  // Writes each file and records it for removal, as the install does: with the folders it had
  // to create for it (never one that was there).
  void installed(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
      // An empty path is recorded as well, before the check below skips the disk work, because the
      // list position of such an entry matters to the progress.
      state.uninstall_paths.push_back(path);
      if (path.empty()) continue;
      // Must come before the file is written. Only folders that do not exist yet are recorded, so
      // a folder brought into being by the write would be missed and the removal would leave it
      // behind.
      made_folders_for(path);
      file(path);
    }
  }
  // Makes each missing folder above the last backslash, parents first, and records it. The search
  // starts at index 3 to pass over "D:\". For D:\tool\help.txt the next backslash is at index 7,
  // which gives D:\tool; for D:\tool.exe there is none, so nothing is made. The last part is never
  // created, so callers may pass a dummy such as "\x".
  void made_folders_for(const std::string& path) {
    for (std::size_t at = path.find('\\', 3); at != std::string::npos;
         at = path.find('\\', at + 1)) {
      const std::string dir = path.substr(0, at);
      if (fake.files.exists(dir)) continue;
      fake.files.create_directory(dir);
      state.uninstall_directories.push_back(dir);
    }
  }
  // Builds the settings text and passes it through the real parser, so tests cover the recorded
  // format too. The count is given separately from the values and need not equal their number.
  // Each value is a list of links with a comma after each one.
  void shortcut_settings(const std::string& count, const std::vector<std::string>& values) {
    std::string ini = std::string(k_section) + k_shortcut_count + count + "\r\n";
    for (std::size_t i = 0; i < values.size(); ++i) {
      // Keys are numbered from 1, so values[0] becomes the key ending in 1.
      ini += k_shortcut_key + std::to_string(i + 1) + "=" + values[i] + "\r\n";
    }
    state.uninstall_shortcut_files = recorded_shortcut_files(ini);
  }
  bool exists(const std::string& path) { return fake.files.exists(path); }
  void run() { remove_installed_items(context); }
  // The removal, then the program's end after the launcher has gone.
  void run_to_the_end() {
    // run covers only the removal itself, so the flags that mark the uninstall as started and
    // finished are set by hand. Without uninstall_done the second step would leave the launcher
    // and the folders alone.
    run();
    state.uninstall_started = state.uninstall_done = true;
    remove_after_launcher(context);
  }
  // Every text 三_标签 showed, in order.
  std::vector<std::string> status_lines() {
    // Reads the recorded updates of the first window, because the label itself keeps only its last
    // caption. Updates with an empty caption are left out.
    std::vector<std::string> lines;
    for (const auto& update : windows.windows.front()->updates) {
      if (update.name == ui::k_status_label && !update.caption.empty()) {
        lines.push_back(update.caption);
      }
    }
    return lines;
  }
  ui::Form& form() { return main.form(); }

  // The order of these members matters: they are initialised from top to bottom, and main is built
  // from state, platform and windows, and context from state, platform and main. Moving a member
  // above one it is built from would hand over an object that does not exist yet.
  platform::fake::FakePlatform fake;
  platform::Platform platform = fake.platform();
  platform::fake::FakeWindowSystem windows;
  config::State state;
  ui::MainForm main{state, platform, windows};
  UninstallContext context{state, platform, main, {}};
  std::string work;
};

// The deep file makes the install record App, sub, a and b from the outside in. They have to be
// removed the other way round, since a folder that still holds another one is not empty and would
// stay.
TEST(RemoveInstalledItems, RemovesRecordedFilesAndTheirDirectoriesChildrenFirst) {
  RemovalFixture f;
  const std::string install = k_install;
  f.installed({install + "\\app.exe", install + "\\sub\\a\\b\\deep.dat", install + "\\uninst.dat",
               install + "\\uninst.exe"});
  f.run();
  EXPECT_FALSE(f.exists(install + "\\sub"));
  EXPECT_FALSE(f.exists(install + "\\uninst.dat"));
  EXPECT_TRUE(f.exists(install + "\\uninst.exe")) << "the launcher waits for this run";
  // Set here instead of through run_to_the_end because the test has to look at the disk between
  // the two steps: the launcher and its folder outlast the first and go in the second.
  f.state.uninstall_started = f.state.uninstall_done = true;
  remove_after_launcher(f.context);
  EXPECT_FALSE(f.exists(install));
  EXPECT_TRUE(f.state.uninstall_left_over.empty());
  // The last directory of the recursive pass is the outermost one of the branch.
  EXPECT_EQ(f.state.install_status_text, k_deleting_directory + install + "\\sub");
}

// The folder b is empty once its file has gone, so it is removed, while a, sub and the install
// directory stay because notes.txt lies below them. Folders kept for this reason do not count as
// left over, so the uninstall is still complete.
TEST(RemoveInstalledItems, AUsersFileKeepsItsDirectoriesAndTheInstallDirectory) {
  RemovalFixture f;
  const std::string install = k_install;
  f.installed({install + "\\app.exe", install + "\\sub\\a\\b\\deep.dat"});
  f.file(install + "\\sub\\a\\notes.txt");
  f.run();
  EXPECT_FALSE(f.exists(install + "\\app.exe"));
  EXPECT_FALSE(f.exists(install + "\\sub\\a\\b"));
  EXPECT_TRUE(f.exists(install + "\\sub\\a\\notes.txt"));
  EXPECT_TRUE(f.exists(install));
  EXPECT_TRUE(f.state.uninstall_left_over.empty());
}

TEST(RemoveInstalledItems, AnEmptyEntryCountsForTheProgress) {
  RemovalFixture f;
  const std::string install = k_install;
  f.installed({install + "\\1.dat", "", install + "\\3.dat", install + "\\4.dat"});
  // Each file's removal lets the messages run first: what they see is the previous file's.
  std::vector<int> seen;
  // The filter on the running taskbar keeps only the pumps that happen while progress is being
  // shown, so other message handling during the run adds no values.
  f.fake.pump.on_pump = [&] {
    if (f.main.taskbar().running()) seen.push_back(f.state.install_progress);
  };
  f.run();
  // Progress follows the position in the list of four. 1.dat sees 0 and sets 25; the empty entry
  // lets no messages run; 3.dat therefore still sees 25, and as third of four it sets 75, which
  // 4.dat sees. If the empty entry were not counted, the steps would be thirds.
  EXPECT_EQ(seen, (std::vector<int>{0, 25, 75}));
  EXPECT_FALSE(f.exists(install + "\\4.dat"));
  EXPECT_FALSE(f.main.taskbar().running());
  const auto& calls = f.windows.taskbar_fake.calls;
  // Stops the test before back() is called on a list that might be empty. The last taskbar call
  // must then be a state change to 0, so that the button does not keep showing progress after the
  // run.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.back().operation, "state");
  EXPECT_EQ(calls.back().a, 0);
}

TEST(RemoveInstalledItems, ShowsItsStepsInOrderAndEndsInTheCompletionView) {
  RemovalFixture f;
  // Neither this value nor any of the links exists on the fake. The expected lines below therefore
  // also show that a step is announced whether or not there is something to remove.
  f.state.uninstall_registry_items = {"HKEY_CURRENT_USER\\Software\\Vendor\\Setting"};
  f.shortcut_settings("1", {"D:\\links\\App.lnk,"});
  f.run();
  // The status line spells the folder with "Application Data", while the test of the product links
  // writes the file under AppData\Roaming and expects it to go. Both spellings mean one folder, so
  // a change to either must keep the other working.
  const std::string quick_launch =
      "C:\\Users\\user\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch\\App.lnk";
  // The uninstall key goes last: it stays when anything else did.
  const std::vector<std::string> expected = {
      k_deleting_file + quick_launch,
      k_deleting_file + std::string(k_desktop_link),
      k_deleting_file + std::string("D:\\links\\App.lnk"),
      k_deleting_registry + std::string("HKEY_CURRENT_USER\\Software\\Vendor\\Setting"),
      k_deleting_registry + std::string(k_uninstall_key_path),
      "\xD0\xB6\xD4\xD8\xCD\xEA\xB3\xC9\xA3\xA1",  // 卸载完成！
  };
  EXPECT_EQ(f.status_lines(), expected);
  // No files were recorded here, so the bar has to reach 100 without any file step moving it.
  EXPECT_EQ(f.form().value(ui::k_progress_bar), 100);
  EXPECT_TRUE(f.form().visible(ui::k_uninstall_done_button));
  // App + 已完成卸载，请点完成按钮~
  EXPECT_EQ(f.form().caption(ui::k_info_label),
            "App\xD2\xD1\xCD\xEA\xB3\xC9\xD0\xB6\xD4\xD8\xA3\xAC\xC7\xEB\xB5\xE3\xCD\xEA\xB3\xC9"
            "\xB0\xB4\xC5\xA5~");
  // The page's timer stops copying removal lines once the progress is complete.
  EXPECT_EQ(f.state.install_progress, 100);
}

TEST(RemoveInstalledItems, TheConfiguredInformationTextReplacesTheDefault) {
  RemovalFixture f;
  // The completion view takes the third entry, index 2. The first two are filled with other words
  // so that a wrong index shows up in the caption.
  f.state.info_texts = {"set", "second", "third"};
  f.run();
  EXPECT_EQ(f.form().caption(ui::k_info_label), "third");
}

// Uses the fixture's default list, whose one entry is the placeholder. It must be neither shown as
// a registry line nor reported as an item that stayed.
TEST(RemoveInstalledItems, TheSingleRegistryPlaceholderIsNoLine) {
  RemovalFixture f;
  f.run();
  for (const std::string& line : f.status_lines()) {
    EXPECT_EQ(line.find(common::k_empty_placeholder), std::string::npos);
  }
  EXPECT_TRUE(f.state.uninstall_left_over.empty());
}

TEST(RemoveInstalledItems, RemovesTheProductLinksAndTheRecordedShortcuts) {
  RemovalFixture f;
  const std::string quick_launch =
      "C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch";
  f.fake.files.make_directories(quick_launch);
  f.file(quick_launch + "\\App.lnk");
  f.file(k_desktop_link);
  f.file("D:\\links\\App.lnk");
  f.file("E:\\Tools\\App.lnk");
  // A read-only link must go like the others; the attribute alone is no reason to report it as
  // left over.
  f.fake.files.set_attributes("E:\\Tools\\App.lnk", platform::k_attr_readonly);
  const std::string group_link = std::string(k_programs) + "\\App\\App.lnk";
  // Recording the group folder is what lets it be removed with its link. D:\links is not recorded,
  // so it stays although its only link goes.
  f.made_folders_for(group_link);  // the program group, made by the install
  f.file(group_link);
  // An all-users group of that name: this installer never makes one.
  f.file(std::string(k_all_users_programs) + "\\App\\Sub\\Help.lnk");
  // Three links spread over two keys: the first value holds two and the second one. The parser
  // must split at the commas, drop the empty piece after the last comma and keep the order, as the
  // check after the run shows.
  f.shortcut_settings("3", {"D:\\links\\App.lnk,E:\\Tools\\App.lnk,", group_link + ","});
  f.run();
  EXPECT_EQ(f.state.uninstall_shortcut_files,
            (std::vector<std::string>{"D:\\links\\App.lnk", "E:\\Tools\\App.lnk", group_link}));
  for (const std::string& path :
       {quick_launch + "\\App.lnk", std::string(k_desktop_link), std::string("D:\\links\\App.lnk"),
        std::string("E:\\Tools\\App.lnk"), std::string(k_programs) + "\\App"}) {
    EXPECT_FALSE(f.exists(path)) << path;
  }
  EXPECT_TRUE(f.exists(std::string(k_all_users_programs) + "\\App\\Sub\\Help.lnk"));
  EXPECT_TRUE(f.exists("D:\\links"));
  EXPECT_TRUE(f.exists(k_programs));
  EXPECT_TRUE(f.state.uninstall_left_over.empty());
}

// The fake notes each shell verb as a pair of file path and verb text. Version 5.1 must give none,
// versions from 6.0 on give one for the main program, and an empty program name gives none,
// because the path would then be the install directory itself.
TEST(RemoveInstalledItems, UnpinsTheMainProgramFromWindows7On) {
  struct Case {
    int major, minor;
    std::string main_program;
    bool unpinned;
  };
  const Case cases[] = {
      {5, 1, "app.exe", false}, {6, 0, "app.exe", true}, {6, 1, "app.exe", true},
      {6, 2, "app.exe", true},  {6, 1, "", false},
  };
  for (const Case& c : cases) {
    RemovalFixture f;
    f.fake.facts.version = {c.major, c.minor};
    // The verb is looked up as a string resource of shell32.dll, because Windows shows it in the
    // user's language. The fake has to supply that string, or there would be no text to match.
    f.fake.shell.module_strings[{"shell32.dll", 5387}] = "Unpin from taskbar";
    f.state.main_program_name = c.main_program;
    f.run();
    const std::vector<std::pair<std::string, std::string>> expected =
        c.unpinned ? std::vector<std::pair<std::string, std::string>>{{std::string(k_install) +
                                                                           "\\app.exe",
                                                                       "Unpin from taskbar"}}
                   : std::vector<std::pair<std::string, std::string>>{};
    EXPECT_EQ(f.fake.shell.verbs, expected) << c.major << "." << c.minor;
  }
}

// ---------------------------------------------------------------- registry views

struct ViewCase {
  const char* name;
  bool windows_64;
  std::string view;   // the line's view text
  RegView gone_from;  // where the value was written and must go
  RegView stays_in;   // where a twin of it must stay (same view as gone_from: none)
};

TEST(DeleteRegistryItem, RemovesEachItemInTheViewItWasWrittenIn) {
  const std::string key = "SOFTWARE\\Vendor";
  // An empty view text means the 32-bit view on 64-bit Windows. The text "64" selects the 64-bit
  // view there, but on 32-bit Windows, which has no second view, the value is found in the default
  // one.
  const ViewCase cases[] = {
      {"32-bit item on 64-bit Windows", true, "", RegView::view_32, RegView::view_64},
      {"64-bit item on 64-bit Windows", true, "64", RegView::view_64, RegView::view_32},
      {"64-bit item on 32-bit Windows", false, "64", RegView::default_view, RegView::default_view},
  };
  for (const ViewCase& c : cases) {
    RemovalFixture f;
    f.fake.facts.is_64bit_windows = c.windows_64;
    f.fake.registry.write_value(RegRoot::local_machine, key, "Setting", text_value("a"),
                                c.gone_from);
    // When both views are the same, a twin would overwrite the value under test, and the two
    // checks after the run would contradict each other.
    if (c.stays_in != c.gone_from) {
      f.fake.registry.write_value(RegRoot::local_machine, key, "Setting", text_value("twin"),
                                  c.stays_in);
    }
    f.state.uninstall_registry_items = {"HKEY_LOCAL_MACHINE\\" + key + "\\Setting"};
    // Runs parallel to the list of items: the entry at an index gives the view for the item at the
    // same index.
    f.state.uninstall_registry_views = {c.view};
    f.run();
    EXPECT_FALSE(f.fake.registry.read_value(RegRoot::local_machine, key, "Setting", c.gone_from))
        << c.name;
    if (c.stays_in != c.gone_from) {
      EXPECT_TRUE(f.fake.registry.read_value(RegRoot::local_machine, key, "Setting", c.stays_in))
          << c.name;
    }
    EXPECT_TRUE(f.state.uninstall_left_over.empty()) << c.name;
  }
}

// With a recorded view the key is removed there; with an empty one both views are cleaned, so the
// last case writes it in both. The parent key "Uninstall" must survive, since the entries of other
// programs live in it.
TEST(DeleteRegistryItem, RemovesTheUninstallKeyInItsViewOrInBoth) {
  struct Case {
    std::string key_view;
    bool in_64, in_32;  // where the key was written
  };
  const Case cases[] = {{"64", true, false}, {"32", false, true}, {"", true, true}};
  for (const Case& c : cases) {
    RemovalFixture f;
    f.state.uninstall_key_view = c.key_view;
    if (c.in_64) {
      f.fake.registry.write_value(RegRoot::local_machine, k_uninstall_key_path, "DisplayName",
                                  text_value("App 1.0"), RegView::view_64);
    }
    if (c.in_32) {
      f.fake.registry.write_value(RegRoot::local_machine, k_uninstall_key_path, "DisplayName",
                                  text_value("App 1.0"), RegView::view_32);
    }
    f.run();
    EXPECT_FALSE(
        f.fake.registry.key_exists(RegRoot::local_machine, k_uninstall_key_path, RegView::view_64))
        << c.key_view;
    EXPECT_FALSE(
        f.fake.registry.key_exists(RegRoot::local_machine, k_uninstall_key_path, RegView::view_32))
        << c.key_view;
    EXPECT_TRUE(f.fake.registry.key_exists(
        RegRoot::local_machine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
        c.in_64 ? RegView::view_64 : RegView::view_32));
    EXPECT_TRUE(f.state.uninstall_left_over.empty()) << c.key_view;
  }
}

// Calls the two delete functions directly, so a bare fake platform is enough. The root is passed
// as an index: the calls here use 3 for HKEY_CURRENT_USER and the next test uses 4 for
// HKEY_LOCAL_MACHINE.
TEST(DeleteRegistryItem, RemovesTheValueOnlyAndAKeyOnlyWhenNothingElseIsInIt) {
  platform::fake::FakePlatform fake;
  fake.apply_facts();
  platform::Platform platform = fake.platform();
  auto& registry = fake.registry;
  const RegRoot hkcu = RegRoot::current_user;
  // The values are written in the 64-bit view but deleted with default_view. That works because
  // HKEY_CURRENT_USER\Software is shared between the two views and not split like its counterpart
  // under HKEY_LOCAL_MACHINE.
  const RegView v = RegView::view_64;
  registry.write_value(hkcu, "Software\\Vendor", "Setting", text_value("v"), v);
  // Another program's key of the same name as the flagged value.
  registry.write_value(hkcu, "Software\\Vendor\\Setting", "Theirs", text_value("t"), v);
  registry.write_value(hkcu, "Software\\Other", "", text_value("default"), v);
  registry.write_value(hkcu, "Software\\Other", "Kept", text_value("k"), v);

  // A value: it goes; its key and the key of its name stay.
  EXPECT_TRUE(
      delete_registry_item(platform, 3, "Software\\Vendor\\Setting", EntryView::default_view));
  EXPECT_FALSE(registry.read_value(hkcu, "Software\\Vendor", "Setting", v));
  EXPECT_TRUE(registry.read_value(hkcu, "Software\\Vendor\\Setting", "Theirs", v));
  // A trailing backslash makes the last key name the value name: still no key goes.
  EXPECT_TRUE(
      delete_registry_item(platform, 3, "Software\\Vendor\\Setting\\", EntryView::default_view));
  EXPECT_TRUE(registry.key_exists(hkcu, "Software\\Vendor\\Setting", v));
  // The line of a default value ends in the placeholder: only that value goes.
  EXPECT_TRUE(delete_registry_item(platform, 3,
                                   "Software\\Other\\" + std::string(common::k_empty_placeholder),
                                   EntryView::default_view));
  EXPECT_FALSE(registry.read_value(hkcu, "Software\\Other", "", v));
  EXPECT_TRUE(registry.read_value(hkcu, "Software\\Other", "Kept", v));
  // What is not there counts as gone; a root, a value of a root or an unknown index is refused.
  EXPECT_TRUE(delete_registry_item(platform, 3, "Software\\Missing\\X", EntryView::both));
  EXPECT_FALSE(delete_registry_item(platform, 3, "\\", EntryView::default_view));
  EXPECT_FALSE(delete_registry_item(platform, 3, "Software", EntryView::default_view));
  EXPECT_FALSE(delete_registry_item(platform, 9, "Software\\Vendor", EntryView::default_view));

  // Keys: one with a subkey stays; one with values stays when it must be empty.
  EXPECT_FALSE(
      delete_registry_key(platform, 3, "Software\\Vendor", EntryView::default_view, false));
  // The last argument asks for an empty key. "Kept" is still in this one, so the call is refused;
  // the same key goes together with its value in the next call, which passes false.
  EXPECT_FALSE(delete_registry_key(platform, 3, "Software\\Other", EntryView::default_view, true));
  EXPECT_TRUE(registry.key_exists(hkcu, "Software\\Other", v));
  EXPECT_TRUE(
      delete_registry_key(platform, 3, "Software\\Other\\", EntryView::default_view, false));
  EXPECT_FALSE(registry.key_exists(hkcu, "Software\\Other", v));
  // The refused removal of Vendor must not have taken its subkey on the way to failing.
  EXPECT_TRUE(registry.key_exists(hkcu, "Software\\Vendor\\Setting", v));
}

TEST(DeleteRegistryItem, DeletesNothingWhenThe64BitScopeCannotBeEntered) {
  RemovalFixture f;
  f.fake.registry.write_value(RegRoot::local_machine, "SOFTWARE\\Vendor", "Setting",
                              text_value("a"), RegView::view_64);
  // Makes entering the 64-bit scope fail. The function must then return false and touch nothing,
  // because a removal that went on regardless could not be sure which view it acts on.
  f.fake.registry.disable_result = false;
  EXPECT_FALSE(
      delete_registry_item(f.platform, 4, "SOFTWARE\\Vendor\\Setting", EntryView::view_64));
  EXPECT_TRUE(f.fake.registry.read_value(RegRoot::local_machine, "SOFTWARE\\Vendor", "Setting",
                                         RegView::view_64));
}

// ---------------------------------------------------------------- guards

TEST(RemovalGuard, ChecksPathsAsWindowsResolvesThem) {
  struct Case {
    std::string path;
    bool absolute, relative_step, plain_name;
  };
  // The three answers are independent. "C:\App\..\a.exe" is absolute and still steps out, so a
  // caller needs both checks. "C:a.exe" and "\a.exe" depend on the current folder or drive and are
  // not absolute. ". ." counts as a step because Windows drops trailing dots and spaces from
  // names.
  const Case cases[] = {
      {"C:\\App\\a.exe", true, false, false},
      {"\\\\server\\share\\a.exe", true, false, false},
      {"C:a.exe", false, false, false},
      {"\\a.exe", false, false, false},
      {"a.exe", false, false, true},
      {"C:\\App\\..\\a.exe", true, true, false},
      {"C:\\App/../a.exe", true, true, false},
      {"C:\\App\\. .\\a.exe", true, true, false},
      {"\\\\?\\C:\\App\\a.exe", true, false, false},
      {"..", false, true, false},
      {"", false, false, false},
      {"App\x81\x5C", false, false, true},  // the backslash byte is a trail byte here
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_absolute_path(c.path), c.absolute) << c.path;
    EXPECT_EQ(has_relative_step(c.path), c.relative_step) << c.path;
    EXPECT_EQ(is_plain_name(c.path), c.plain_name) << c.path;
  }
  EXPECT_TRUE(is_inside("c:\\program files\\APP\\a.exe", "C:\\Program Files\\App\\"));
  EXPECT_TRUE(is_inside("\\\\?\\C:\\App\\a.exe", "C:\\App"));
  EXPECT_TRUE(is_inside("C:\\a.exe", "C:\\"));
  // A directory is not inside itself, and the match must end at a separator: C:\Apple shares its
  // first letters with C:\App but is another folder.
  EXPECT_FALSE(is_inside("C:\\App", "C:\\App"));
  EXPECT_FALSE(is_inside("C:\\Apple\\a.exe", "C:\\App"));
  // The byte 0x5C after 0x81 is the second half of one double-byte character, not a separator. A
  // plain byte comparison would take "C:\App" plus 0x81 for a parent folder here.
  EXPECT_FALSE(
      is_inside("C:\\App\x81\x5C"
                "a.exe",
                "C:\\App\x81"));
  EXPECT_EQ(comparable_path("C:\\App\x81\x5C"), "c:\\app\x81\x5C");

  platform::fake::FakePlatform fake;
  fake.apply_facts();
  const RemovalGuard guard(fake.system, fake.files);
  // Drive and share roots, system folders and the user's own folders are recognised with or
  // without the last backslash.
  for (const char* path :
       {"C:\\", "d:", "\\\\server\\share\\", "C:\\Windows\\System32",
        "C:\\Users\\user\\Documents\\", "C:\\Users", "C:\\ProgramData", "C:\\Program Files",
        k_programs, k_all_users_programs,
        // named by the system's known folders only
        "C:\\Users\\user\\Music", "C:\\Users\\user\\Downloads\\", "C:\\Users\\Public\\Videos"}) {
    EXPECT_TRUE(guard.is_protected(path)) << path;
  }
  // Protection covers the folder itself and not everything below it. If it reached further down,
  // an install under Program Files or a link on the desktop could not be removed.
  for (const char* path :
       {"C:\\Program Files\\App", "C:\\Users\\user\\Desktop\\App.lnk", "\\\\server\\share\\App"}) {
    EXPECT_FALSE(guard.is_protected(path)) << path;
  }
}

TEST(RemoveInstalledItems, AnInstallAtADriveRootLosesWhatItMadeButNeverTheRoot) {
  // The launcher passes "D:" for "D:\".
  for (const char* root : {"D:\\", "D:"}) {
    RemovalFixture f;
    // To Windows a bare "D:" means the current folder of that drive, so the removal has to treat
    // it as the root. Both spellings must give the same result.
    f.state.uninstall_args[0] = root;
    f.installed({"D:\\tool.exe", "D:\\tool\\help.txt", "D:\\uninst.exe", "D:\\uninst.dat"});
    f.fake.files.make_directories("D:\\Empty");       // the user's
    // The root must be refused even when the record names it, and the refusal is not reported as
    // an item that stayed.
    f.state.uninstall_directories.push_back("D:\\");  // a hand-edited record
    f.run_to_the_end();
    for (const char* gone : {"D:\\tool.exe", "D:\\tool", "D:\\uninst.exe", "D:\\uninst.dat"}) {
      EXPECT_FALSE(f.exists(gone)) << root << " " << gone;
    }
    EXPECT_TRUE(f.exists("D:\\Empty")) << root;
    EXPECT_TRUE(f.fake.files.is_directory("D:\\")) << root;
    EXPECT_TRUE(f.state.uninstall_left_over.empty()) << root;
  }
}

// One bad input. provoke changes a new fixture before the run, by writing files that must survive
// and by spoiling one part of the state.
struct GuardCase {
  const char* name;
  std::function<void(RemovalFixture&)> provoke;
  std::vector<std::string> stays;  // what must still exist afterwards
};

TEST(RemoveInstalledItems, NeverDeletesWhatTheGuardsProtect) {
  const std::string install = k_install;
  const GuardCase cases[] = {
      {"recorded file outside the install directory",
       [](RemovalFixture& f) { f.installed({"C:\\Windows\\system32\\kernel32.dll"}); },
       {"C:\\Windows\\system32\\kernel32.dll"}},
      {"recorded path stepping out with ..",
       [&](RemovalFixture& f) {
         f.file("C:\\Other\\data.txt");
         // Both paths begin with the install directory as text but lead to C:\Other\data.txt. The
         // second uses forward slashes and goes through "sub", so it needs three steps up instead
         // of two.
         f.state.uninstall_paths = {install + "\\..\\..\\Other\\data.txt",
                                    install + "/sub/../../../Other/data.txt"};
       },
       {"C:\\Other\\data.txt"}},
      {"relative recorded path",
       [](RemovalFixture& f) {
         f.file("C:\\app.exe");
         // Three ways to write a path without a full location. Each would mean C:\app.exe if the
         // current folder were C:\, so the removal must refuse them and not resolve them.
         f.state.uninstall_paths = {"app.exe", "\\app.exe", "C:app.exe"};
       },
       {"C:\\app.exe"}},
      {"install directory is a drive root",
       [](RemovalFixture& f) {
         // This case and the next three use empty folders on purpose: a sweep for empty folders
         // below a wrong install directory would take just these.
         f.fake.files.make_directories("C:\\EmptyOfUser");
         f.state.uninstall_args[0] = "C:\\";
       },
       {"C:\\EmptyOfUser"}},
      {"install directory is the Windows folder",
       [](RemovalFixture& f) {
         f.fake.files.make_directories("C:\\Windows\\Empty");
         f.state.uninstall_args[0] = "c:\\windows";
       },
       {"C:\\Windows\\Empty"}},
      {"install directory is above the user's profile",
       [](RemovalFixture& f) {
         f.fake.files.make_directories("C:\\Users\\user\\Documents");
         f.state.uninstall_args[0] = "C:\\Users";
       },
       {"C:\\Users\\user\\Documents"}},
      {"install directory is Program Files",
       [](RemovalFixture& f) {
         f.fake.files.make_directories("C:\\Program Files (x86)\\Empty");
         f.state.uninstall_args[0] = "C:\\Program Files (x86)\\";
       },
       {"C:\\Program Files (x86)\\Empty"}},
      {"empty product name",
       [](RemovalFixture& f) {
         f.file(std::string(k_programs) + "\\Other\\Other.lnk");
         f.file(std::string(k_all_users_programs) + "\\Shared\\Shared.lnk");
         f.file("C:\\Users\\user\\Desktop\\.lnk");
         // With an empty name the desktop link would become "Desktop\.lnk" and the Start-menu
         // group would be the Programs folder itself, with the links of other programs in it.
         f.state.product_name = "";
       },
       {std::string(k_programs) + "\\Other\\Other.lnk",
        std::string(k_all_users_programs) + "\\Shared\\Shared.lnk",
        "C:\\Users\\user\\Desktop\\.lnk"}},
      {"product name holding a path",
       [](RemovalFixture& f) {
         f.file("C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Keep.txt");
         f.file("C:\\Users\\user\\Notes.lnk");
         f.state.product_name = "..\\Notes";
       },
       {"C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Keep.txt",
        "C:\\Users\\user\\Notes.lnk"}},
      {"product name of dots",
       [](RemovalFixture& f) {
         f.file("C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Keep.txt");
         // As a group name this means the parent of Programs, the Start Menu folder, where
         // Keep.txt lies.
         f.state.product_name = "..";
       },
       {"C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Keep.txt"}},
      {"shortcut list naming a document, a folder and relative links",
       [](RemovalFixture& f) {
         f.file("C:\\Users\\user\\Documents\\thesis.docx");
         f.file("C:\\Users\\user\\Desktop\\Mine.lnk");
         // One value with four entries, each refused for its own reason: a file that is not a
         // link, a folder, a name without a location, and a path with "..". The last two would
         // both lead to Mine.lnk.
         f.shortcut_settings("1",
                             {"C:\\Users\\user\\Documents\\thesis.docx,C:\\Users\\user\\Desktop,"
                              "Mine.lnk,C:\\Users\\user\\Desktop\\x\\..\\Mine.lnk,"});
       },
       {"C:\\Users\\user\\Documents\\thesis.docx", "C:\\Users\\user\\Desktop\\Mine.lnk"}},
      {"Start-menu group that is a junction",
       [](RemovalFixture& f) {
         f.file(std::string(k_programs) + "\\App\\report.doc");
         // A junction shows the contents of another folder. Deleting through it would destroy
         // files that live elsewhere, so the removal must not descend into a folder with the
         // reparse attribute.
         f.fake.files.set_attributes(std::string(k_programs) + "\\App",
                                     platform::k_attr_directory | platform::k_attr_reparse_point);
       },
       {std::string(k_programs) + "\\App\\report.doc"}},
      {"junction inside the Start-menu group",
       [](RemovalFixture& f) {
         f.file(std::string(k_programs) + "\\App\\Real\\report.doc");
         f.fake.files.set_attributes(std::string(k_programs) + "\\App\\Real",
                                     platform::k_attr_directory | platform::k_attr_reparse_point);
       },
       {std::string(k_programs) + "\\App\\Real\\report.doc"}},
      {"junction inside the install directory",
       [&](RemovalFixture& f) {
         f.fake.files.make_directories(install + "\\link\\EmptyOfUser");
         f.fake.files.set_attributes(install + "\\link",
                                     platform::k_attr_directory | platform::k_attr_reparse_point);
       },
       {install + "\\link\\EmptyOfUser"}},
  };
  for (const GuardCase& c : cases) {
    RemovalFixture f;
    c.provoke(f);
    f.run();
    for (const std::string& path : c.stays) EXPECT_TRUE(f.exists(path)) << c.name << ": " << path;
    // Checked after each case, because a wrong path is most likely to hit the shared folders that
    // product links are built from.
    EXPECT_TRUE(f.exists("C:\\Users\\user\\Desktop")) << c.name;
    EXPECT_TRUE(f.exists(k_programs)) << c.name;
  }
}

TEST(RemoveInstalledItems, ARegistryLineWithoutARootIsSkipped) {
  RemovalFixture f;
  f.fake.registry.write_value(RegRoot::current_user, "Software", "Vendor", text_value("v"),
                              RegView::view_64);
  // Without a root there is no telling where the key belongs. If the first line were tried under
  // HKEY_CURRENT_USER, it would delete the value written above. Such lines are skipped and are not
  // reported as left over.
  f.state.uninstall_registry_items = {"Software\\Vendor", "HKEY_CURRENT_USER", ""};
  f.run();
  EXPECT_TRUE(
      f.fake.registry.read_value(RegRoot::current_user, "Software", "Vendor", RegView::view_64));
  EXPECT_TRUE(f.state.uninstall_left_over.empty());
}

// ---------------------------------------------------------------- what stayed

TEST(RemoveInstalledItems, ReportsWhatStayedAndKeepsTheProductRemovable) {
  RemovalFixture f;
  const std::string install = k_install;
  f.installed({install + "\\lib\\in_use.dll", install + "\\readonly.txt",
               install + "\\bin\\tool.exe", "D:\\Elsewhere\\hand_edited.txt",
               install + "\\uninst.exe", install + "\\uninst.dat"});
  // A file that is missing already counts as removed, so it must not appear in the report.
  f.state.uninstall_paths.push_back(install + "\\already_gone.txt");
  f.fake.registry.write_value(RegRoot::local_machine, k_uninstall_key_path, "DisplayName",
                              text_value("App"), RegView::view_32);
  f.state.uninstall_key_view = "32";
  f.fake.files.lock(install + "\\lib\\in_use.dll", true);
  // Unlike the locked file, a read-only one can be removed, so it does not appear in the report
  // either.
  f.fake.files.set_attributes(install + "\\readonly.txt", platform::k_attr_readonly);
  // The second step is run as well, to show that it does nothing while something is left over. In
  // a complete uninstall uninst.dat goes in the first step and uninst.exe in the second; here both
  // must stay.
  f.run_to_the_end();
  // The report keeps the order of the record. The file on D: is there because it lies outside the
  // install directory and was refused, not because deleting it failed.
  EXPECT_EQ(
      f.state.uninstall_left_over,
      (std::vector<std::string>{install + "\\lib\\in_use.dll", "D:\\Elsewhere\\hand_edited.txt"}));
  EXPECT_FALSE(f.exists(install + "\\readonly.txt"));
  EXPECT_FALSE(f.exists(install + "\\bin"));
  // A later run removes the rest: the entry, uninst.exe and uninst.dat stay for it.
  for (const std::string& stays : {install + "\\lib\\in_use.dll", install + "\\uninst.exe",
                                   install + "\\uninst.dat", std::string("D:\\Elsewhere")}) {
    EXPECT_TRUE(f.exists(stays)) << stays;
  }
  EXPECT_TRUE(
      f.fake.registry.key_exists(RegRoot::local_machine, k_uninstall_key_path, RegView::view_32));
  // The completion view says so, with the paths that stayed.
  EXPECT_EQ(f.form().caption(ui::k_status_label), k_text_uninstall_incomplete);
  EXPECT_EQ(f.form().caption(ui::k_info_label), std::string(k_text_items_stayed) + "\r\n" +
                                                    install + "\\lib\\in_use.dll\r\n" +
                                                    "D:\\Elsewhere\\hand_edited.txt");
  f.fake.files.lock(install + "\\lib\\in_use.dll", false);
}

TEST(RemoveInstalledItems, AnEntryThatCannotGoIsReported) {
  struct Case {
    const char* name;
    bool link_locked;  // the desktop link stays: the entry is not even tried
    std::vector<std::string> left_over;
  };
  const std::string key = "HKEY_LOCAL_MACHINE\\" + std::string(k_uninstall_key_path);
  // In the first case only the link is reported, although the subkey would block the entry too,
  // since the entry is not tried. In the second the link goes, the entry is tried, and its key is
  // reported with the root in front.
  const Case cases[] = {{"link in use", true, {k_desktop_link}},
                        {"entry with a subkey", false, {key}}};
  for (const Case& c : cases) {
    RemovalFixture f;
    f.file(k_desktop_link);
    f.fake.files.lock(k_desktop_link, c.link_locked);
    // Writing a value in Sub also brings its parent, the uninstall key, into being. A key with a
    // subkey is not deleted, which is what makes the second case fail.
    f.fake.registry.write_value(RegRoot::local_machine, std::string(k_uninstall_key_path) + "\\Sub",
                                "x", text_value("c"), RegView::view_32);
    f.state.uninstall_key_view = "32";
    f.run();
    EXPECT_EQ(f.state.uninstall_left_over, c.left_over) << c.name;
    EXPECT_TRUE(
        f.fake.registry.key_exists(RegRoot::local_machine, k_uninstall_key_path, RegView::view_32))
        << c.name;
    f.fake.files.lock(k_desktop_link, false);
  }
}

TEST(RemoveAfterLauncher, RemovesTheLauncherAndEmptiedFoldersOnlyAfterACompleteUninstall) {
  struct Case {
    const char* what;
    std::function<void(RemovalFixture&)> provoke;
    bool removed;
  };
  const std::string install = k_install;
  // The first case is the control: it changes nothing and everything goes. Each of the others
  // spoils one condition, and one is enough to keep both the launcher and the folders.
  const Case cases[] = {
      {"complete uninstall", [](RemovalFixture&) {}, true},
      {"closed before the uninstall", [](RemovalFixture& f) { f.state.uninstall_done = false; },
       false},
      {"a plug-in refused", [](RemovalFixture& f) { f.state.uninstall_vetoed = true; }, false},
      {"something stayed", [](RemovalFixture& f) { f.state.uninstall_left_over = {"C:\\x.dll"}; },
       false},
      {"nothing was found", [](RemovalFixture& f) { f.state.uninstall_nothing_found = true; },
       false},
      {"no arguments", [](RemovalFixture& f) { f.state.uninstall_args.clear(); }, false},
      {"relative directory", [](RemovalFixture& f) { f.state.uninstall_args[0] = "App"; }, false},
  };
  for (const Case& c : cases) {
    RemovalFixture f;
    f.made_folders_for(install + "\\empty\\x");
    f.file(install + "\\uninst.exe");
    // Set before provoke, so that a case can take a flag back.
    f.state.uninstall_started = f.state.uninstall_done = true;
    c.provoke(f);
    remove_after_launcher(f.context);
    EXPECT_EQ(!f.exists(install + "\\uninst.exe"), c.removed) << c.what;
    // The directory and the launcher share one expected result: the folder cannot be empty while
    // uninst.exe is in it, so it goes only after the file.
    EXPECT_EQ(!f.exists(install), c.removed) << c.what;
  }
}

TEST(RemoveAfterLauncher, KeepsWhatIsNotEmptyAndWhatTheInstallationDidNotMake) {
  RemovalFixture f;
  const std::string install = k_install;
  // Records the install directory and "data"; the "x" only ends the path and is not created. Being
  // recorded is not enough for removal: both folders still hold something of the user's and must
  // stay.
  f.made_folders_for(install + "\\data\\x");
  f.file(install + "\\uninst.exe");
  f.file(install + "\\data\\user.txt");
  // An empty folder by itself, so only the missing record protects it. A cleanup that removed each
  // empty folder it found would fail here.
  f.fake.files.make_directories(install + "\\data\\mine");  // the user's, not recorded
  f.state.uninstall_started = f.state.uninstall_done = true;
  remove_after_launcher(f.context);
  EXPECT_FALSE(f.exists(install + "\\uninst.exe"));
  EXPECT_TRUE(f.exists(install + "\\data\\user.txt"));
  EXPECT_TRUE(f.exists(install + "\\data\\mine"));
}

}  // namespace
}  // namespace jev::uninstall
