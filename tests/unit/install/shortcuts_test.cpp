// The shortcut step over the fake platform: the three boxes, the location list's comma rules,
// link names and properties, the uninstaller's link, the program group's clean-up, the
// folders and links recorded in the install's journal and the taskbar pin.
#include "install/shortcuts.h"

#include <gtest/gtest.h>

#include "install/install_journal.h"
#include "unit/install/tree_snapshot.h"
#include "unit/install/wizard_fixture.h"

namespace jev::install {
namespace {

// Runs the shortcut step against a fake shell that records the links and a fake file system that
// shows which files and folders remain. The tests tick the boxes, add records and call
// create_shortcuts, then compare paths and properties. A record's comma-separated folders give one
// link apiece, except where a box rules the folder out or the target is missing. The step also
// rewrites parts of the record, removes an empty program group and pins the main program.
const std::string k_desktop = "C:\\Users\\user\\Desktop";
const std::string k_group =
    "C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\App";
const std::string k_quick =
    "C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch";
const std::string k_comma = "\xA3\xAC";  // ，

class ShortcutsTest : public testing::WizardFixture, public ::testing::Test {
 protected:
  // Relative targets are resolved against this install path, and a plain target needs its file to
  // exist, so both programs are written first. All boxes start ticked; a test unticks what it
  // wants left out.
  ShortcutsTest() {
    state.install_path = "C:\\App";
    fake.files.write_text("C:\\App\\app.exe", "x");
    fake.files.write_text("C:\\App\\bin\\tool.exe", "x");
    std::filesystem::create_directories(fake.host_path(k_quick));
    tick(true, true, true);
  }
  void tick(bool desktop, bool start_menu, bool quick_launch) {
    form().set_checked(ui::k_desktop_box, desktop);
    form().set_checked(ui::k_start_menu_box, start_menu);
    form().set_checked(ui::k_quick_launch_box, quick_launch);
  }
  void add(std::string name, std::string target, std::string locations) {
    config::ShortcutRecord record;
    record.name = std::move(name);
    record.target_file = std::move(target);
    record.locations = std::move(locations);
    state.shortcuts.push_back(record);
  }
  // Keeps the order of creation, so the comparisons also check that folders are handled in the
  // order they are listed.
  std::vector<std::string> link_paths() const {
    std::vector<std::string> out;
    for (const auto& link : fake.shell.links) out.push_back(link.path);
    return out;
  }
};

TEST_F(ShortcutsTest, BoxesDecideForTheirOwnFoldersOnly) {
  struct Case {
    bool desktop, start_menu, quick;
    std::vector<std::string> links;
  };
  // A folder that belongs to none of the three boxes, so its link appears in all four cases, even
  // with nothing ticked.
  const std::string others = "C:\\Tools";
  const Case cases[] = {
      {true,
       true,
       true,
       {k_desktop + "\\App.lnk", k_group + "\\App.lnk", k_quick + "\\App.lnk",
        others + "\\App.lnk"}},
      {false, true, true, {k_group + "\\App.lnk", k_quick + "\\App.lnk", others + "\\App.lnk"}},
      {true, false, false, {k_desktop + "\\App.lnk", others + "\\App.lnk"}},
      {false, false, false, {others + "\\App.lnk"}},
  };
  for (const Case& c : cases) {
    fake.shell.links.clear();
    state.shortcuts.clear();
    // The fake's files outlive a round; a link left by the first case would make the existence
    // check fail when the desktop box is off.
    fake.files.remove_file(k_desktop + "\\App.lnk");
    tick(c.desktop, c.start_menu, c.quick);
    // Listed folders are normalised before they are compared: a trailing backslash or a
    // lower-case drive letter still names the desktop.
    add("App", "app.exe", "c:\\Users\\user\\Desktop\\," + k_group + "," + k_quick + "," + others);
    create_shortcuts(context);
    EXPECT_EQ(link_paths(), c.links) << c.desktop << c.start_menu << c.quick;
    EXPECT_EQ(fake.files.exists(k_desktop + "\\App.lnk"), c.desktop);
  }
}

// The full-width comma is turned into a plain one before the list is split, and %AC% becomes a
// full-width comma without splitting. So C:\X%AC%Y stays one folder with that character in its
// name; expanding %AC% first would break it in two. Empty entries are skipped but stay in the
// stored text, and a folder listed twice gets its link twice.
TEST_F(ShortcutsTest, LocationListCommaRules) {
  struct Case {
    std::string locations;
    std::vector<std::string> links;
    std::string stored;  // the record's locations afterwards
  };
  const Case cases[] = {
      {"C:\\A" + k_comma + "C:\\B", {"C:\\A\\L.lnk", "C:\\B\\L.lnk"}, "C:\\A,C:\\B"},
      {"C:\\X%AC%Y", {"C:\\X" + k_comma + "Y\\L.lnk"}, "C:\\X" + k_comma + "Y"},
      {"C:\\A,", {"C:\\A\\L.lnk"}, "C:\\A,"},
      {"C:\\A,,C:\\B", {"C:\\A\\L.lnk", "C:\\B\\L.lnk"}, "C:\\A,,C:\\B"},
      {"C:\\A,C:\\A", {"C:\\A\\L.lnk", "C:\\A\\L.lnk"}, "C:\\A,C:\\A"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    fake.shell.links.clear();
    state.shortcuts.clear();
    add("L", "app.exe", c.locations);
    create_shortcuts(context);
    EXPECT_EQ(link_paths(), c.links) << c.locations;
    EXPECT_EQ(state.shortcuts[0].locations, c.stored);
  }
  // Left from the second case, as no round deletes files: the folder really carries the full-width
  // comma on disk.
  EXPECT_TRUE(fake.files.exists("C:\\X" + k_comma + "Y\\L.lnk"));
}

TEST_F(ShortcutsTest, LinkCarriesTheRecordsProperties) {
  config::ShortcutRecord record;
  // An extension already present is kept in whatever case it has; "Plain" below gets .lnk added.
  record.name = "Tool.LNK";
  record.target_file = "bin\\tool.exe";
  record.arguments = "-x \"a b\"";
  record.locations = "C:\\Links";
  record.icon_file = "icons\\tool.ico";
  record.description = "\xB9\xA4\xBE\xDF";  // 工具
  state.shortcuts.push_back(record);
  // The same record is used again, so the second link differs in name and icon alone.
  record.name = "Plain";
  record.icon_file.clear();
  state.shortcuts.push_back(record);
  create_shortcuts(context);
  ASSERT_EQ(fake.shell.links.size(), 2u);
  const platform::ShellLink& tool = fake.shell.links[0];
  EXPECT_EQ(tool.path, "C:\\Links\\Tool.LNK");
  EXPECT_EQ(tool.target, "C:\\App\\bin\\tool.exe");
  EXPECT_EQ(tool.working_directory, "C:\\App\\bin\\");
  EXPECT_EQ(tool.arguments, "-x \"a b\"");
  EXPECT_EQ(tool.icon_path, "C:\\App\\icons\\tool.ico");
  EXPECT_EQ(tool.icon_index, 0);
  EXPECT_EQ(tool.description, "\xB9\xA4\xBE\xDF");
  EXPECT_EQ(tool.show, platform::ShowWindow::hidden);  // window style 0
  const platform::ShellLink& plain = fake.shell.links[1];
  EXPECT_EQ(plain.path, "C:\\Links\\Plain.lnk");
  EXPECT_EQ(plain.icon_path, "") << "an empty icon: the target's own";
  // The status line keeps the last shortcut handled, and its name appears without the .lnk that
  // the file has.
  EXPECT_EQ(form().caption(ui::k_status_label),
            "\xB4\xB4\xBD\xA8\xBF\xEC\xBD\xDD\xB7\xBD\xCA\xBD: C:\\Links\\Plain");
}

// Calls the link writer directly to separate its optional arguments. No icon value means the
// target's own first icon, while "C:\i.dll,3" is split at the comma into file and index 3. The
// separate 3 is the window style, which gives maximized.
TEST_F(ShortcutsTest, ShellLinkRules) {
  platform::Platform& p = platform;
  // The writer does not create folders, as the last call shows, so this one has to exist
  // beforehand.
  std::filesystem::create_directories(fake.host_path("C:\\L"));
  ASSERT_TRUE(
      create_shell_link(p, "C:\\L\\a", "C:\\App\\app.exe", "", std::nullopt, std::nullopt, ""));
  EXPECT_EQ(fake.shell.links.back().icon_path, "C:\\App\\app.exe") << "default: first icon";
  EXPECT_EQ(fake.shell.links.back().path, "C:\\L\\a.lnk");
  ASSERT_TRUE(create_shell_link(p, "C:\\L\\b.Lnk", "C:\\App\\app.exe", "", "C:\\i.dll,3", 3, ""));
  EXPECT_EQ(fake.shell.links.back().icon_path, "C:\\i.dll");
  EXPECT_EQ(fake.shell.links.back().icon_index, 3);
  EXPECT_EQ(fake.shell.links.back().show, platform::ShowWindow::maximized);
  EXPECT_EQ(fake.shell.links.back().working_directory, "C:\\App\\");
  // A target without a folder gives no link, and the old one is gone.
  fake.files.write_text("C:\\L\\c.lnk", "old");
  EXPECT_FALSE(create_shell_link(p, "C:\\L\\c.lnk", "app.exe", "", "", std::nullopt, ""));
  EXPECT_FALSE(fake.files.exists("C:\\L\\c.lnk"));
  // A folder that does not exist: the writer fails, nothing is left.
  EXPECT_FALSE(
      create_shell_link(p, "C:\\Nowhere\\d", "C:\\App\\app.exe", "", "", std::nullopt, ""));
}

// The placeholder becomes uninst.exe in the record and is resolved against the install path. The
// fixture's constructor writes no such file and the links are made all the same: the uninstaller
// is built after the shortcuts, so its target cannot be required to exist yet.
TEST_F(ShortcutsTest, UninstallerLinkInEveryFolderOnlyWhenGenerated) {
  state.generate_uninstaller = 1;
  add("Uninstall", "%Uninst.exe%", "C:\\A,C:\\B");
  create_shortcuts(context);
  EXPECT_EQ(link_paths(),
            (std::vector<std::string>{"C:\\A\\Uninstall.lnk", "C:\\B\\Uninstall.lnk"}));
  EXPECT_EQ(fake.shell.links[0].target, "C:\\App\\uninst.exe");
  EXPECT_EQ(state.shortcuts[0].target_file, "uninst.exe");
  EXPECT_EQ(form().caption(ui::k_status_label), "") << "no status line for the uninstaller";

  fake.shell.links.clear();
  state.shortcuts.clear();
  state.generate_uninstaller = 0;
  add("Uninstall", "%Uninst.exe%", "C:\\A");
  create_shortcuts(context);
  EXPECT_TRUE(fake.shell.links.empty());
  // With no uninstaller the placeholder stays in the record as well, and no folder gets a link.
  EXPECT_EQ(state.shortcuts[0].target_file, "%Uninst.exe%");
}

// An ordinary target must exist when the step runs, unlike the uninstaller's; otherwise the record
// is passed over without a link.
TEST_F(ShortcutsTest, MissingTargetGivesNoLink) {
  add("Gone", "missing.exe", "C:\\A");
  create_shortcuts(context);
  EXPECT_TRUE(fake.shell.links.empty());
  EXPECT_FALSE(fake.files.exists("C:\\A\\Gone.lnk"));
}

TEST_F(ShortcutsTest, EmptyProgramGroupIsRemovedAgain) {
  // The group is the one listed folder and its box is off, so nothing is put into it.
  tick(true, false, true);
  add("App", "app.exe", k_group);
  create_shortcuts(context);
  EXPECT_TRUE(fake.shell.links.empty());
  EXPECT_FALSE(fake.files.exists(k_group));
  // The clean-up stops at the group itself; the Programs folder above it is shared with other
  // software and must survive.
  EXPECT_TRUE(fake.files.is_directory(k_group.substr(0, k_group.rfind('\\'))));

  // The record is still in the state, so a second run with the box ticked shows that the removed
  // group is created again.
  tick(true, true, true);
  create_shortcuts(context);
  EXPECT_TRUE(fake.files.exists(k_group + "\\App.lnk"));
}

// The folders made for links are this installation's (the program group removed again is
// not); a rollback takes the new links and folders away and puts a replaced link back.
TEST_F(ShortcutsTest, JournalRecordsFoldersAndLinksForTheRollback) {
  fake.files.write_text("C:\\Tools\\App.lnk", "the earlier link");
  const auto tools = testing::tree_of(fake.files, "C:\\Tools");
  tick(true, false, true);
  add("App", "app.exe", "C:\\Tools,C:\\New\\Sub," + k_group);
  InstallJournal journal(platform);
  context.journal = &journal;
  create_shortcuts(context);
  EXPECT_EQ(journal.created_directories(), (std::vector<std::string>{"C:\\New", "C:\\New\\Sub"}));
  EXPECT_TRUE(fake.files.exists("C:\\New\\Sub\\App.lnk"));
  EXPECT_NE(fake.files.read_text("C:\\Tools\\App.lnk"), "the earlier link");
  journal.roll_back();
  EXPECT_FALSE(fake.files.exists("C:\\New"));
  EXPECT_EQ(testing::tree_of(fake.files, "C:\\Tools"), tools);
  context.journal = nullptr;
}

TEST_F(ShortcutsTest, MainProgramIsPinnedFromWindows7OnWithTheQuickLaunchBox) {
  // The pin verb is found by its display text, which is a string resource of shell32.dll and
  // differs by language; the fake has to supply it.
  fake.shell.module_strings[{"shell32.dll", 5386}] = "Pin";
  state.main_program_name = "app.exe";
  struct Case {
    int major, minor;
    bool quick;
    bool pinned;
  };
  // Version 6.0 is pinned like 6.1, and 5.1 is not; with the quick launch box off even 6.1 is left
  // alone.
  const Case cases[] = {
      {6, 1, true, true}, {6, 0, true, true}, {5, 1, true, false}, {6, 1, false, false}};
  for (const Case& c : cases) {
    fake.shell.verbs.clear();
    fake.facts.version = {c.major, c.minor};
    tick(true, true, c.quick);
    // No shortcut records are added in this test, so the pin depends on the main program's name,
    // the version and the box, not on the list.
    create_shortcuts(context);
    EXPECT_EQ(fake.shell.verbs.size(), c.pinned ? 1u : 0u) << c.major << "." << c.minor;
    if (c.pinned) {
      EXPECT_EQ(fake.shell.verbs[0].first, "C:\\App\\app.exe");
    }
  }
}

}  // namespace
}  // namespace jev::install
