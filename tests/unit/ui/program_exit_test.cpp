// How the uninstaller ends: which folders it removes before it ends the process, and the
// best-effort directory removal underneath.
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
  void exit_now() { EXPECT_THROW(main.exit_uninstaller(), ProcessExit); }
};

TEST_F(ExitUninstallerTest, RemovesProductFolderAndOwnWorkDirectory) {
  state.product_name = "App";
  state.run_dir = temp() + "Uninstall\\work";
  make_tree(temp() + "App");
  make_tree(state.run_dir);
  exit_now();
  EXPECT_FALSE(fake.files.exists(temp() + "App"));
  EXPECT_FALSE(fake.files.exists(state.run_dir));
  EXPECT_TRUE(fake.files.exists(temp() + "Uninstall"));
  EXPECT_EQ(fake.system.exit_code, 0);
}

TEST_F(ExitUninstallerTest, KeepsARunDirectoryThatIsNotItsWorkDirectory) {
  state.product_name = "App";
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
  state.run_dir = temp() + "UNINSTALL\\Work\\";
  make_tree(temp() + "Uninstall\\Work");
  exit_now();
  EXPECT_FALSE(fake.files.exists(temp() + "Uninstall\\Work"));
}

TEST_F(ExitUninstallerTest, EmptyOrPathLikeProductNameRemovesNothingOfTheTempFolder) {
  ASSERT_TRUE(fake.files.write_text(temp() + "keep.txt", "k"));
  make_tree(temp() + "..\\Sibling");
  for (const char* name : {"", "..\\Sibling", ".."}) {
    state.product_name = name;
    exit_now();
    EXPECT_TRUE(fake.files.exists(temp() + "keep.txt")) << name;
    EXPECT_TRUE(fake.files.exists(temp() + "..\\Sibling\\a.txt")) << name;
  }
}

TEST_F(ExitUninstallerTest, DirectoryRemovalRefusesRootsAndBlankPaths) {
  make_tree("C:\\Data");
  for (const char* path : {"", "   ", "C:", "C:\\", "  C:\\"}) {
    delete_directory_tree(fake.files, path);
    EXPECT_TRUE(fake.files.exists("C:\\Data\\a.txt")) << path;
  }
  delete_directory_tree(fake.files, "  C:\\Data\\");
  EXPECT_FALSE(fake.files.exists("C:\\Data"));
}

TEST_F(ExitUninstallerTest, DirectoryRemovalLeavesFilesInUse) {
  make_tree("C:\\Data");
  fake.files.lock("C:\\Data\\sub\\b.txt", true);
  delete_directory_tree(fake.files, "C:\\Data");
  EXPECT_TRUE(fake.files.exists("C:\\Data\\sub\\b.txt"));
  EXPECT_FALSE(fake.files.exists("C:\\Data\\a.txt"));
}

TEST_F(ExitUninstallerTest, FinishButtonOfTheUninstallerEnds) {
  EXPECT_THROW(main.form().fire(k_uninstall_done_button, ControlEvent::click), ProcessExit);
}

}  // namespace
}  // namespace jev::ui
