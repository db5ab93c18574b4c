// How the uninstaller ends: the report to its launcher and the wait for it, the uninstall's own
// removal step after it, what it removes of its own folders before it ends the process, in which
// order, and the best-effort directory removal underneath. Nothing of the installation goes here
// unless the uninstall's step removes it.
#include <gtest/gtest.h>

#include "ui/main_form.h"
#include "ui/ui_names.h"
#include "unit/ui/ui_fixture.h"

namespace jev::ui {
namespace {

using platform::fake::ProcessExit;
using testing::MainFormFixture;

class ExitUninstallerTest : public MainFormFixture, public ::testing::Test {
 protected:
  std::string temp() { return fake.files.temp_folder(); }
  void make_tree(const std::string& dir) {
    ASSERT_TRUE(fake.files.make_directories(dir + "\\sub"));
    ASSERT_TRUE(fake.files.write_text(dir + "\\a.txt", "a"));
    ASSERT_TRUE(fake.files.write_text(dir + "\\sub\\b.txt", "b"));
  }
  void exit_now(int code = 0, const std::function<void()>& after_launcher = {}) {
    EXPECT_THROW(main.exit_uninstaller(code, after_launcher), ProcessExit);
  }
  // The uninstall's step after the launcher: noted in the journal, removing the launcher's file.
  std::function<void()> removal_step() {
    return [this] {
      fake.journal.push_back("after launcher");
      fake.files.remove_file("C:\\App\\uninst.exe");
    };
  }
};

// An uninstall that ran: started by the launcher from C:\App, copied to the work directory.
class EndOfUninstallTest : public ExitUninstallerTest {
 protected:
  // The checks here are EXPECT and not ASSERT, because a fatal assertion needs a return, which a
  // constructor does not allow in that form.
  EndOfUninstallTest() {
    work = temp() + "Uninstall\\jevsetup";
    state.product_name = "App";
    // The first argument is the install directory, the one the end of the uninstall tidies up. The
    // work directory that gets removed is set separately through run_dir.
    state.uninstall_args = {"C:\\App", work, "\xD0\xB6\xD4\xD8"};
    state.run_dir = work;
    state.own_path = work + "\\uninst.exe";
    state.uninstall_started = true;
    // This link switches on the report and the wait; without it no exit code is reported.
    fake.system.linked_to_launcher = true;
    for (const char* file : {"uninst.exe", "uninst.ini", "uninst.dat", "uninst.ico"}) {
      EXPECT_TRUE(fake.files.write_text(work + "\\" + file, "x"));
    }
    EXPECT_TRUE(fake.files.make_directories(temp() + "App"));
    EXPECT_TRUE(fake.files.write_text("C:\\App\\uninst.exe", "launcher"));
    EXPECT_TRUE(fake.files.make_directories("C:\\App\\empty"));
    // Windows does not let the running program delete its own file.
    fake.files.lock(state.own_path, true);
    // The files created above must not show up in the journal, which is compared as a whole or by
    // its first entry.
    fake.journal.clear();
  }
  std::string work;
};

TEST_F(ExitUninstallerTest, RemovesItsOwnWorkDirectoryOnly) {
  state.product_name = "App";
  state.run_dir = temp() + "Uninstall\\work";
  make_tree(temp() + "App");  // named after the product, but another program's or run's
  make_tree(state.run_dir);
  make_tree(temp() + "Uninstall\\other");  // another product's run keeps the parent
  exit_now();
  EXPECT_TRUE(fake.files.exists(temp() + "App\\sub\\b.txt"));
  EXPECT_FALSE(fake.files.exists(state.run_dir));
  EXPECT_TRUE(fake.files.exists(temp() + "Uninstall\\other\\a.txt"));
  EXPECT_TRUE(fake.files.at_restart.empty());
  EXPECT_EQ(fake.system.exit_code, 0);
}

TEST_F(EndOfUninstallTest, ReportsWaitsThenRunsTheRemovalStepThenRemovesTheWorkDirectory) {
  exit_now(8, removal_step());
  const std::vector<std::string> expected = {
      "report 8",
      "wait 10000",
      "after launcher",
      "removed C:\\App\\uninst.exe",
      "removed " + work + "\\uninst.dat",
      "removed " + work + "\\uninst.ico",
      "removed " + work + "\\uninst.ini",
      "at restart " + work + "\\uninst.exe",
      "at restart " + work,
      "at restart " + temp() + "Uninstall",
      "exit 8",
  };
  EXPECT_EQ(fake.journal, expected);
  EXPECT_EQ(fake.system.reported_code, 8);
}

TEST_F(EndOfUninstallTest, TheSystemsHelperRemovesTheRunningFileAndItsFoldersAfterTheEnd) {
  // With the helper started, the work directory is handed over to it and the restart list stays
  // unused. Without it the same paths go on that list.
  fake.processes.remover_starts = true;
  exit_now();
  using Removal = std::pair<std::string, std::string>;
  // The pair names the work directory and then its parent. The outer parentheses keep the commas
  // inside the braces from being read as separators of macro arguments.
  EXPECT_EQ(fake.processes.removals_after_exit,
            (std::vector<Removal>{{work, temp() + "Uninstall"}}));
  EXPECT_TRUE(fake.files.at_restart.empty()) << "nothing is left for the next system start";
  EXPECT_TRUE(fake.files.exists(state.own_path)) << "the helper's part";
  EXPECT_FALSE(fake.files.exists(work + "\\uninst.ini"));
}

TEST_F(EndOfUninstallTest, WithoutLauncherOrLockTheSameGoesAtOnce) {
  fake.system.linked_to_launcher = false;
  fake.files.lock(state.own_path, false);  // a system that deletes a running image (Wine)
  exit_now(0, removal_step());
  EXPECT_FALSE(fake.system.reported_code.has_value());
  EXPECT_EQ(fake.journal.front(), "after launcher");
  EXPECT_TRUE(fake.files.at_restart.empty());
  for (const std::string& gone : {work, temp() + "Uninstall"}) {
    EXPECT_FALSE(fake.files.exists(gone)) << gone;
  }
}

TEST_F(EndOfUninstallTest, WithoutTheRemovalStepNothingOfTheInstallationGoes) {
  // The install directory as a user's folder: uninst.exe stays and so do its empty folders.
  exit_now();
  EXPECT_TRUE(fake.files.exists("C:\\App\\uninst.exe"));
  EXPECT_TRUE(fake.files.exists("C:\\App\\empty"));
  EXPECT_FALSE(fake.files.exists(work + "\\uninst.ini"));
}

TEST_F(EndOfUninstallTest, LauncherThatDoesNotEndKeepsItsFileOnlyAndTheEndGoesOn) {
  fake.system.launcher_ends = false;
  fake.files.lock("C:\\App\\uninst.exe", true);  // still running
  exit_now(0, removal_step());
  EXPECT_TRUE(fake.files.exists("C:\\App\\uninst.exe"));
  EXPECT_FALSE(fake.files.exists(work + "\\uninst.ini"));
  EXPECT_EQ(fake.system.slept_ms, k_launcher_wait_ms);
  EXPECT_EQ(fake.system.exit_code, 0);
}

TEST_F(ExitUninstallerTest, KeepsARunDirectoryThatIsNotItsWorkDirectory) {
  state.product_name = "App";
  // None of these is exactly one folder below the Uninstall folder. The last is the temp folder
  // itself, whose name ends in a backslash that is cut off here.
  const std::string kept[] = {
      "C:\\Users\\me\\Downloads",  // started by hand from a download folder
      temp() + "Uninstall",        // the parent of every work directory
      temp() + "Uninstall\\a\\b",  // deeper than a work directory
      temp() + "Uninstall\\..",    // a step back out
      temp().substr(0, temp().size() - 1),
  };
  for (const auto& dir : kept) {
    make_tree(dir);
    state.run_dir = dir;
    exit_now();
    EXPECT_TRUE(fake.files.exists(dir + "\\a.txt")) << dir;
  }
}

TEST_F(ExitUninstallerTest, WorkDirectoryMatchIgnoresLetterCaseAndTrailingBackslash) {
  // The run directory differs from the created folder in case and in its last backslash, yet names
  // the same folder on Windows, so the comparison must not be byte for byte.
  state.run_dir = temp() + "UNINSTALL\\Work\\";
  make_tree(temp() + "Uninstall\\Work");
  exit_now();
  EXPECT_FALSE(fake.files.exists(temp() + "Uninstall\\Work"));
}

TEST_F(ExitUninstallerTest, EmptyOrPathLikeProductNameRemovesNothingOfTheTempFolder) {
  ASSERT_TRUE(fake.files.write_text(temp() + "keep.txt", "k"));
  make_tree(temp() + "..\\Sibling");
  // Appended to the temp folder, these names would give the temp folder itself, a folder beside it
  // and its parent. Each would take away far more than one product's files.
  for (const char* name : {"", "..\\Sibling", ".."}) {
    state.product_name = name;
    exit_now();
    EXPECT_TRUE(fake.files.exists(temp() + "keep.txt")) << name;
    EXPECT_TRUE(fake.files.exists(temp() + "..\\Sibling\\a.txt")) << name;
  }
}

TEST_F(ExitUninstallerTest, DirectoryRemovalRefusesRootsAndBlankPaths) {
  make_tree("C:\\Data");
  // The blanks in front of "C:\" matter: the check for a root has to look at the trimmed path,
  // because a path with blanks is otherwise accepted, as the call after the loop shows.
  for (const char* path : {"", "   ", "C:", "C:\\", "  C:\\"}) {
    delete_directory_tree(fake.files, path);
    EXPECT_TRUE(fake.files.exists("C:\\Data\\a.txt")) << path;
  }
  delete_directory_tree(fake.files, "  C:\\Data\\");
  EXPECT_FALSE(fake.files.exists("C:\\Data"));
}

TEST_F(ExitUninstallerTest, DirectoryRemovalLeavesFilesInUse) {
  make_tree("C:\\Data");
  // A file in use must not stop the run: sub\b.txt stays, while a.txt beside its folder is still
  // removed.
  fake.files.lock("C:\\Data\\sub\\b.txt", true);
  delete_directory_tree(fake.files, "C:\\Data");
  EXPECT_TRUE(fake.files.exists("C:\\Data\\sub\\b.txt"));
  EXPECT_FALSE(fake.files.exists("C:\\Data\\a.txt"));
}

TEST_F(ExitUninstallerTest, DirectoryRemovalNeverEmptiesWhatALinkNames) {
  make_tree("C:\\Windows\\Target");
  make_tree("C:\\Work");
  // Junctions, as the fake marks them: to the tree itself, and one inside it.
  ASSERT_TRUE(fake.files.make_directories("C:\\Work\\link"));
  ASSERT_TRUE(fake.files.write_text("C:\\Work\\link\\target.txt", "t"));
  ASSERT_TRUE(fake.files.set_attributes("C:\\Work\\link", platform::k_attr_reparse_point));
  // The mark is set after the tree is filled. This covers a link given as the starting path, where
  // the check must come before the first listing; C:\Work\link covers one met on the way down.
  ASSERT_TRUE(fake.files.set_attributes("C:\\Windows\\Target", platform::k_attr_reparse_point));
  delete_directory_tree(fake.files, "C:\\Windows\\Target");
  delete_directory_tree(fake.files, "C:\\Work");
  EXPECT_TRUE(fake.files.exists("C:\\Windows\\Target\\sub\\b.txt"));
  EXPECT_TRUE(fake.files.exists("C:\\Work\\link\\target.txt"));
  EXPECT_FALSE(fake.files.exists("C:\\Work\\a.txt"));
}

TEST_F(ExitUninstallerTest, FinishButtonOfTheUninstallerEnds) {
  // The click handler runs inside fire, so the exception of the process end passes out through it.
  EXPECT_THROW(main.form().fire(k_uninstall_done_button, ControlEvent::click), ProcessExit);
}

}  // namespace
}  // namespace jev::ui
