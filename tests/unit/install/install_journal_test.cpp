// The install's journal over the fake platform: staged files swapped in over an earlier tree and
// rolled back to it byte for byte (or committed, leaving no copy behind), a file that cannot be
// swapped, links and uninstaller files put back, the folder lock with a killed run's leftovers,
// and backup names that are never taken over.
#include "install/install_journal.h"

#include "archive/output_folders.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "unit/install/tree_snapshot.h"

namespace jev::install {
namespace {

using testing::tree_of;

struct World {
  World() { fake.apply_facts(); }

  // An earlier installation: two files (one read-only) and a folder with a user's file.
  void earlier_tree() {
    fake.files.write_text("C:\\App\\a.txt", "old a");
    fake.files.write_text("C:\\App\\ro.dll", "old ro");
    fake.files.set_attributes("C:\\App\\ro.dll", platform::k_attr_readonly);
    fake.files.write_text("C:\\App\\keep\\user.txt", "user's");
  }
  // What an extraction into C:\App leaves: a.txt, ro.dll and new\b.txt under temporary names,
  // the folder "new" made by it.
  void stage() {
    if (!fake.files.is_directory("C:\\App\\new")) {
      fake.files.make_directories("C:\\App\\new");
      journal.note_created_directories({"C:\\App\\new"});
    }
    const std::pair<std::string, std::string> files[] = {
        {"C:\\App\\a.txt", "new a"}, {"C:\\App\\ro.dll", "new ro"}, {"C:\\App\\new\\b.txt", "b"}};
    std::vector<archive::StagedFile> staged;
    int n = 0;
    for (const auto& [target, bytes] : files) {
      const std::string temp =
          target.substr(0, target.rfind('\\')) + "\\~jxs" + std::to_string(n++) + ".tmp";
      fake.files.write_text(temp, bytes);
      staged.push_back({temp, target});
    }
    journal.add_staged(staged);
  }
  std::map<std::string, std::string> tree() { return tree_of(fake.files, "C:\\"); }

  platform::fake::FakePlatform fake;
  platform::Platform platform = fake.platform();
  InstallJournal journal{platform};
};

TEST(InstallJournal, SwappedFilesRollBackByteForByteOrCommitWithoutCopies) {
  for (const bool earlier : {true, false}) {
    for (const bool commit : {false, true}) {
      World w;
      if (earlier) w.earlier_tree();
      const auto before = w.tree();
      ASSERT_EQ(w.journal.lock_folder("C:\\App"), FolderLock::held);
      w.stage();
      std::string failed;
      ASSERT_TRUE(w.journal.swap_in_staged(failed)) << failed;
      EXPECT_EQ(w.fake.files.read_text("C:\\App\\a.txt"), "new a");
      EXPECT_EQ(w.fake.files.read_text("C:\\App\\new\\b.txt"), "b");
      if (!commit) {
        w.journal.roll_back();
        EXPECT_EQ(w.tree(), before) << earlier;
        if (earlier) {
          EXPECT_EQ(w.fake.files.get_attributes("C:\\App\\ro.dll"), platform::k_attr_readonly);
        }
        continue;
      }
      w.journal.commit();
      w.journal.release_lock();
      auto expected = before;
      expected["App/"] = "";
      expected["App/a.txt"] = "new a";
      expected["App/ro.dll"] = "new ro";
      expected["App/new/"] = "";
      expected["App/new/b.txt"] = "b";
      EXPECT_EQ(w.tree(), expected) << "no copy, temporary file or lock stays; earlier " << earlier;
    }
  }
}

TEST(InstallJournal, FileThatCannotBeSwappedIsNamedAndTheRollbackRestoresTheRest) {
  World w;
  w.earlier_tree();
  const auto before = w.tree();
  ASSERT_EQ(w.journal.lock_folder("C:\\App"), FolderLock::held);
  w.stage();
  w.fake.files.lock("C:\\App\\ro.dll", true);  // held open by another program
  std::string failed;
  EXPECT_FALSE(w.journal.swap_in_staged(failed));
  EXPECT_EQ(failed, "C:\\App\\ro.dll");
  w.fake.files.lock("C:\\App\\ro.dll", false);
  w.journal.roll_back();
  EXPECT_EQ(w.tree(), before);
}

TEST(InstallJournal, LinksAndUninstallerFilesWrittenLaterArePutBack) {
  World w;
  w.fake.files.write_text("C:\\Links\\old.lnk", "old link");
  w.fake.files.write_text("C:\\App\\uninst.dat", "old data");
  const auto before = w.tree();
  ASSERT_EQ(w.journal.lock_folder("C:\\App"), FolderLock::held);
  // A replaced link: moved aside, the path free for the new one.
  ASSERT_TRUE(w.journal.before_writing("C:\\Links\\old.lnk"));
  EXPECT_FALSE(w.fake.files.exists("C:\\Links\\old.lnk"));
  w.fake.files.write_text("C:\\Links\\old.lnk", "new link");
  ASSERT_TRUE(w.journal.before_writing("C:\\Links\\new.lnk"));
  w.fake.files.write_text("C:\\Links\\new.lnk", "new");
  // The uninstaller's files: copied aside, rewritten by their own step.
  ASSERT_TRUE(w.journal.keep_copy_of("C:\\App\\uninst.dat"));
  EXPECT_EQ(w.fake.files.read_text("C:\\App\\uninst.dat"), "old data");
  ASSERT_TRUE(w.journal.keep_copy_of("C:\\App\\uninst.exe"));
  w.fake.files.write_text("C:\\App\\uninst.dat", "new data");
  w.fake.files.write_text("C:\\App\\uninst.exe", "launcher");
  w.journal.roll_back();
  EXPECT_EQ(w.tree(), before);
}

TEST(InstallJournal, LockKeepsASecondInstallerOutButNotAKilledRunsLeftover) {
  World w;
  w.fake.files.write_text("C:\\App\\~jxsetup.lck", "");  // a killed run's, closed by the system
  ASSERT_EQ(w.journal.lock_folder("C:\\App"), FolderLock::held);
  {
    InstallJournal second(w.platform);  // the open is all that another process would share
    EXPECT_EQ(second.lock_folder("C:\\App"), FolderLock::busy);
  }
  w.journal.release_lock();
  EXPECT_FALSE(w.fake.files.exists("C:\\App\\~jxsetup.lck"));
  InstallJournal third(w.platform);
  EXPECT_EQ(third.lock_folder("C:\\App"), FolderLock::held);
  third.roll_back();
  EXPECT_EQ(tree_of(w.fake.files, "C:\\App"), (std::map<std::string, std::string>{}));
}

TEST(InstallJournal, RollbackRemovesTheFoldersItMadeOnlyWhenEmpty) {
  World w;
  w.fake.files.make_directories("C:\\Existing");
  ASSERT_EQ(w.journal.lock_folder("C:\\Existing\\New\\App"), FolderLock::held);
  EXPECT_EQ(w.journal.created_directories(),
            (std::vector<std::string>{"C:\\Existing\\New", "C:\\Existing\\New\\App"}));
  w.fake.files.write_text("C:\\Existing\\New\\user.txt", "written meanwhile");
  w.journal.roll_back();
  EXPECT_FALSE(w.fake.files.exists("C:\\Existing\\New\\App"));
  EXPECT_TRUE(w.fake.files.exists("C:\\Existing\\New\\user.txt"));
  EXPECT_TRUE(w.journal.created_directories().empty());
}

TEST(InstallJournal, BackupNamesAreNeverTakenOver) {
  World w;
  w.fake.files.write_text("C:\\App\\a.txt", "old a");
  // Which name a journal starting now takes first.
  std::string first;
  {
    InstallJournal probe(w.platform);
    ASSERT_TRUE(probe.before_writing("C:\\App\\a.txt"));
    for (const auto& entry : w.fake.files.list_directory("C:\\App")) first = entry.name;
    probe.roll_back();
  }
  ASSERT_TRUE(archive::is_temporary_name(first)) << first;
  // Another process holds that name: a journal starting at the same moment takes another.
  w.fake.files.write_text("C:\\App\\" + first, "another process's");
  InstallJournal again(w.platform);
  ASSERT_TRUE(again.before_writing("C:\\App\\a.txt"));
  EXPECT_EQ(w.fake.files.read_text("C:\\App\\" + first), "another process's");
  again.roll_back();
  EXPECT_EQ(w.fake.files.read_text("C:\\App\\a.txt"), "old a");
  EXPECT_EQ(w.fake.files.read_text("C:\\App\\" + first), "another process's");
}

}  // namespace
}  // namespace jev::install
