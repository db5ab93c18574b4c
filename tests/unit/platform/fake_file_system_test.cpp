// The fake file system keeps the Windows rules that Linux would not: sharing of open files,
// read-only protection, no replacing rename, error codes, attributes and times.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/fake/fake_platform.h"

namespace jev::platform::fake {
namespace {

namespace fs = std::filesystem;

// Checks the fake file system against Windows behaviour by driving it through the FileSystem
// interface and comparing results, error codes and stored contents. GoogleTest builds a fresh
// fixture for each test, so files, locks and limits set in one test don't reach the next. Tests
// arrange and inspect state through helpers on fake.files, such as write_text, read_text and lock,
// while the operations under test mostly go through the files reference or the open helper. A
// failed call returns false, null or an empty result and leaves its reason in last_error, which
// must be read before a later call can change it.
class FakeFiles : public ::testing::Test {
 protected:
  FakePlatform fake;
  // Bound to a member of fake, so it must stay declared after fake. Through this type the tests
  // see the interface; the fake-only helpers need fake.files.
  FileSystem& files = fake.files;

  // The default disposition opens only what exists, so a test that wants a new file has to name
  // another one.
  std::unique_ptr<File> open(const std::string& path, Access access, Share share,
                             Disposition disposition = Disposition::open_existing) {
    return files.open(path, access, share, disposition);
  }
};

TEST_F(FakeFiles, ReadsWritesSeeksAndTruncates) {
  auto f = open("C:\\a.bin", Access::read_write, Share::none, Disposition::create_always);
  ASSERT_TRUE(f);
  ASSERT_TRUE(f->write("hello world", 11));
  EXPECT_EQ(f->size(), 11);
  // Size 11 minus 5 puts the position at 6, the start of "world". The read then returns 5 although
  // 16 bytes were asked for, and the next one returns 0 for end of file, not -1.
  EXPECT_TRUE(f->seek(-5, SeekFrom::end));
  char buf[16] = {};
  EXPECT_EQ(f->read(buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_EQ(f->read(buf, sizeof buf), 0);
  EXPECT_FALSE(f->seek(-1, SeekFrom::begin));
  EXPECT_EQ(f->tell(), 11);  // a refused seek leaves the position alone
  ASSERT_TRUE(f->seek(5, SeekFrom::begin));
  // Cuts at the current position, here 5, so the seek before it decides what is kept.
  EXPECT_TRUE(f->truncate_here());
  EXPECT_EQ(f->size(), 5);
  // Closes the handle before the contents are read back by path.
  f.reset();
  EXPECT_EQ(fake.files.read_text("C:\\a.bin"), "hello");
}

TEST_F(FakeFiles, PositionsAndSizesAre64Bit) {
  auto f = open("C:\\big.bin", Access::write, Share::none, Disposition::create_always);
  ASSERT_TRUE(f);
  // 5 GiB, or 5368709120, is above the unsigned 32-bit limit of 4294967295; cut to 32 bits it
  // would become 1 GiB and the checks below would fail. The operand is widened before the shift
  // because 5 << 30 doesn't fit in a 32-bit int.
  const std::int64_t past_4g = (std::int64_t{5} << 30);
  ASSERT_TRUE(f->seek(past_4g, SeekFrom::begin));
  // One byte written past the end makes the size 5 GiB + 1, so the skipped range counts towards
  // the size.
  ASSERT_TRUE(f->write("x", 1));
  EXPECT_EQ(f->tell(), past_4g + 1);
  EXPECT_EQ(f->size(), past_4g + 1);
}

TEST_F(FakeFiles, RightsOfTheHandleAreEnforced) {
  ASSERT_TRUE(fake.files.write_text("C:\\r.txt", "abc"));
  // Sharing read_write lets the writer below open while this handle is still alive, so the
  // refusals come from the handle's own access and not from sharing.
  auto reader = open("C:\\r.txt", Access::read, Share::read_write);
  ASSERT_TRUE(reader);
  EXPECT_FALSE(reader->write("x", 1));
  EXPECT_FALSE(reader->truncate_here());
  auto writer = open("C:\\r.txt", Access::write, Share::read_write);
  ASSERT_TRUE(writer);
  char c;
  // A missing read right gives -1, which callers can tell apart from the 0 of end of file.
  EXPECT_EQ(writer->read(&c, 1), -1);
}

TEST_F(FakeFiles, OpenFailuresCarryTheWindowsErrors) {
  EXPECT_FALSE(open("C:\\missing.txt", Access::read, Share::read));
  EXPECT_EQ(files.last_error(), k_error_file_not_found);
  // open_always may create a missing file but not its missing folders, hence path_not_found here
  // and file_not_found above.
  EXPECT_FALSE(open("C:\\no\\such\\f.txt", Access::write, Share::none, Disposition::open_always));
  EXPECT_EQ(files.last_error(), k_error_path_not_found);
  // Opening a folder as a file is refused with access_denied, not reported as missing.
  EXPECT_FALSE(open("C:\\Windows", Access::read, Share::read));
  EXPECT_EQ(files.last_error(), k_error_access_denied);
  EXPECT_FALSE(open("C:\\bad|name", Access::read, Share::read, Disposition::open_always));
  EXPECT_EQ(files.last_error(), k_error_invalid_name);
}

TEST_F(FakeFiles, SharingFollowsTheWindowsRules) {
  struct Case {
    Access first_access;
    Share first_share;
    Access second_access;
    Share second_share;
    bool second_opens;
  };
  // Sharing is checked both ways: the second access must fit the first share, and the first access
  // must fit the second share. Write with Share::read followed by read with Share::write passes,
  // since each side permits what the other does. Changing the second share to read fails, because
  // it no longer permits the writer that is already there.
  const Case cases[] = {
      {Access::read, Share::read, Access::read, Share::read, true},
      {Access::read, Share::none, Access::read, Share::read_write, false},
      {Access::read, Share::read, Access::write, Share::read_write, false},
      {Access::write, Share::read_write, Access::read, Share::read, false},  // 2nd refuses 1st
      {Access::read, Share::read_write, Access::write, Share::read_write, true},
      {Access::write, Share::read, Access::read, Share::write, true},
      {Access::write, Share::read, Access::read, Share::read, false},
      {Access::data, Share::read_write, Access::read, Share::read_write, true},
  };
  ASSERT_TRUE(fake.files.write_text("C:\\s.txt", "abc"));
  for (const auto& c : cases) {
    auto first = open("C:\\s.txt", c.first_access, c.first_share);
    ASSERT_TRUE(first);
    // The other spelling must reach the same file, otherwise the two opens would never meet and
    // the refused rows would fail.
    auto second = open("c:\\S.TXT", c.second_access, c.second_share);
    EXPECT_EQ(second != nullptr, c.second_opens)
        << static_cast<int>(c.first_access) << static_cast<int>(c.first_share) << " then "
        << static_cast<int>(c.second_access) << static_cast<int>(c.second_share);
    if (!second) {
      EXPECT_EQ(files.last_error(), k_error_sharing_violation);
    }
  }
  // Both handles close at the end of each pass, and a refused open must not stay counted either.
  EXPECT_EQ(fake.files.open_file_count(), 0u);
}

TEST_F(FakeFiles, OpenOrLockedFilesCannotBeDeletedOrReplaced) {
  ASSERT_TRUE(fake.files.write_text("C:\\busy.dll", "x"));
  ASSERT_TRUE(fake.files.write_text("C:\\new.dll", "y"));
  {
    // Even a handle that shares reading and writing blocks deletion and being overwritten by a
    // copy. The inner block closes it, so the failures further down are due to the lock alone.
    auto f = open("C:\\busy.dll", Access::read, Share::read_write);
    EXPECT_FALSE(files.remove_file("C:\\busy.dll"));
    EXPECT_EQ(files.last_error(), k_error_sharing_violation);
    EXPECT_FALSE(files.copy_file("C:\\new.dll", "C:\\busy.dll"));
  }
  fake.files.lock("C:\\busy.dll", true);
  EXPECT_FALSE(open("C:\\busy.dll", Access::read, Share::read_write));
  EXPECT_FALSE(files.remove_file("C:\\busy.dll"));
  fake.files.lock("C:\\busy.dll", false);
  EXPECT_TRUE(files.remove_file("C:\\busy.dll"));
}

TEST_F(FakeFiles, ReadOnlyFilesRefuseChangesUntilCleared) {
  ASSERT_TRUE(fake.files.write_text("C:\\ro.txt", "keep"));
  ASSERT_TRUE(files.set_attributes("C:\\ro.txt", k_attr_readonly | k_attr_hidden));
  EXPECT_EQ(files.get_attributes("C:\\ro.txt"), k_attr_readonly | k_attr_hidden);
  EXPECT_FALSE(open("C:\\ro.txt", Access::write, Share::none));
  EXPECT_EQ(files.last_error(), k_error_access_denied);
  // Only read access is asked for, but create_always would empty the file, so the read-only
  // attribute refuses it.
  EXPECT_FALSE(open("C:\\ro.txt", Access::read, Share::none, Disposition::create_always));
  // The temporary handle is closed by the end of this statement, so the refused removal below
  // comes from the attribute: access_denied and not a sharing violation.
  EXPECT_TRUE(open("C:\\ro.txt", Access::read, Share::read));
  EXPECT_FALSE(files.remove_file("C:\\ro.txt"));
  EXPECT_EQ(files.last_error(), k_error_access_denied);
  ASSERT_TRUE(files.set_attributes("C:\\ro.txt", k_attr_normal));
  EXPECT_EQ(files.get_attributes("C:\\ro.txt"), k_attr_normal);
  EXPECT_TRUE(files.remove_file("C:\\ro.txt"));
  EXPECT_FALSE(files.exists("C:\\ro.txt"));
}

TEST_F(FakeFiles, AttributesOfNewFilesAndDirectories) {
  auto f = open("C:\\n.txt", Access::write, Share::none, Disposition::create_always);
  f.reset();
  EXPECT_EQ(files.get_attributes("C:\\n.txt"), k_attr_archive);
  ASSERT_TRUE(files.create_directory("C:\\d"));
  EXPECT_EQ(files.get_attributes("C:\\d"), k_attr_directory);
  ASSERT_TRUE(files.set_attributes("C:\\d", k_attr_hidden));
  // Setting attributes can't turn a folder into a file: the directory bit stays although only
  // hidden was passed.
  EXPECT_EQ(files.get_attributes("C:\\d"), k_attr_hidden | k_attr_directory);
  EXPECT_EQ(files.get_attributes("C:\\none"), std::nullopt);
  EXPECT_EQ(files.last_error(), k_error_file_not_found);
}

TEST_F(FakeFiles, DirectoriesAreCreatedOneLevelAndRemovedWhenEmpty) {
  EXPECT_TRUE(files.create_directory("C:\\a"));
  EXPECT_TRUE(files.create_directory("C:\\A"));  // exists afterwards: true
  // Only the last level is created, so the missing C:\x makes this fail.
  EXPECT_FALSE(files.create_directory("C:\\x\\y"));
  EXPECT_EQ(files.last_error(), k_error_path_not_found);
  ASSERT_TRUE(fake.files.write_text("C:\\a\\f", "1"));
  // An existing folder counts as success, but a file holding the name does not.
  EXPECT_FALSE(files.create_directory("C:\\a\\f"));
  EXPECT_EQ(files.last_error(), k_error_already_exists);
  EXPECT_FALSE(files.remove_directory("C:\\a"));
  EXPECT_EQ(files.last_error(), k_error_dir_not_empty);
  EXPECT_FALSE(files.remove_directory("C:\\a\\f"));
  EXPECT_EQ(files.last_error(), k_error_directory);
  EXPECT_FALSE(files.remove_file("C:\\a"));
  ASSERT_TRUE(files.remove_file("C:\\a\\f"));
  EXPECT_TRUE(files.remove_directory("C:\\a"));
  EXPECT_FALSE(files.is_directory("C:\\a"));
}

TEST_F(FakeFiles, MoveRefusesAnExistingTargetAndCarriesAttributes) {
  // write_text also makes the missing folder C:\d, which the folder move below relies on.
  ASSERT_TRUE(fake.files.write_text("C:\\d\\f.txt", "1"));
  ASSERT_TRUE(fake.files.write_text("C:\\other.txt", "2"));
  ASSERT_TRUE(files.set_attributes("C:\\d\\f.txt", k_attr_hidden));
  EXPECT_FALSE(files.move_file("C:\\d\\f.txt", "C:\\other.txt"));
  EXPECT_EQ(files.last_error(), k_error_already_exists);
  // Moving a folder takes its contents along, and the file inside keeps its hidden attribute.
  ASSERT_TRUE(files.move_file("C:\\d", "C:\\e"));
  EXPECT_EQ(files.get_attributes("C:\\e\\f.txt"), k_attr_hidden);
  EXPECT_FALSE(files.exists("C:\\d"));
  EXPECT_FALSE(files.move_file("C:\\e\\f.txt", "C:\\no\\f.txt"));
  EXPECT_EQ(files.last_error(), k_error_path_not_found);
}

TEST_F(FakeFiles, CopyReplacesTheTargetButNotAReadOnlyOne) {
  ASSERT_TRUE(fake.files.write_text("C:\\src.txt", "new"));
  ASSERT_TRUE(fake.files.write_text("C:\\dst.txt", "old contents"));
  // The source is shorter than the target, so leftover bytes of "old contents" would show if the
  // copy didn't cut the old file.
  ASSERT_TRUE(files.copy_file("C:\\src.txt", "C:\\dst.txt"));
  EXPECT_EQ(fake.files.read_text("C:\\dst.txt"), "new");
  ASSERT_TRUE(files.set_attributes("C:\\dst.txt", k_attr_readonly));
  EXPECT_FALSE(files.copy_file("C:\\src.txt", "C:\\dst.txt"));
  EXPECT_EQ(files.last_error(), k_error_access_denied);
  EXPECT_FALSE(files.copy_file("C:\\missing.txt", "C:\\x.txt"));
  EXPECT_EQ(files.last_error(), k_error_file_not_found);
}

TEST_F(FakeFiles, ReplaceSwapsInTheNewFileUnlessTheOldOneIsProtected) {
  ASSERT_TRUE(fake.files.write_text("C:\\d\\new.tmp", "new"));
  ASSERT_TRUE(fake.files.write_text("C:\\d\\f.txt", "old contents"));
  ASSERT_TRUE(files.set_attributes("C:\\d\\f.txt", k_attr_hidden));
  ASSERT_TRUE(files.set_times("C:\\d\\f.txt", 1, 2, 3));
  ASSERT_TRUE(files.replace_file("C:\\d\\new.tmp", "C:\\d\\f.txt"));
  EXPECT_EQ(fake.files.read_text("C:\\d\\f.txt"), "new");
  EXPECT_FALSE(files.exists("C:\\d\\new.tmp"));
  EXPECT_EQ(files.get_attributes("C:\\d\\f.txt"), k_attr_archive);  // the new file's own
  // The times set on the old file are gone as well; the replaced name takes on those of the new
  // file, which had no modified time set.
  EXPECT_FALSE(fake.files.times("C:\\d\\f.txt").modified);
  ASSERT_TRUE(files.replace_file("C:\\d\\f.txt", "C:\\d\\g.txt"));  // no target: a rename
  EXPECT_EQ(fake.files.read_text("C:\\d\\g.txt"), "new");

  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::uint32_t error;
  };
  // The order matters: the directory case deletes g.txt and puts a folder in its place, so it has
  // to come last.
  const Case refused[] = {
      {"read-only target", [&] { files.set_attributes("C:\\d\\g.txt", k_attr_readonly); },
       k_error_access_denied},
      {"locked target", [&] { fake.files.lock("C:\\d\\g.txt", true); }, k_error_sharing_violation},
      {"directory target",
       [&] {
         files.remove_file("C:\\d\\g.txt");
         files.create_directory("C:\\d\\g.txt");
       },
       k_error_access_denied},
  };
  for (const Case& c : refused) {
    // The text differs from the "new" in g.txt, so a replacement that went through despite
    // reporting failure would be noticed.
    ASSERT_TRUE(fake.files.write_text("C:\\d\\new.tmp", "newer"));
    c.arrange();
    EXPECT_FALSE(files.replace_file("C:\\d\\new.tmp", "C:\\d\\g.txt")) << c.what;
    EXPECT_EQ(files.last_error(), c.error) << c.what;
    EXPECT_EQ(fake.files.read_text("C:\\d\\new.tmp"), "newer") << c.what;
    if (!files.is_directory("C:\\d\\g.txt")) {
      EXPECT_EQ(fake.files.read_text("C:\\d\\g.txt"), "new") << c.what;
    }
    // Undoes the arrangement for the next case. A lock left in place would stop the directory case
    // from removing g.txt.
    fake.files.lock("C:\\d\\g.txt", false);
    files.set_attributes("C:\\d\\g.txt", k_attr_normal);
  }
}

TEST_F(FakeFiles, WriteLimitActsAsAFullDisk) {
  fake.files.set_write_limit(5);
  auto f = open("C:\\full.bin", Access::write, Share::none, Disposition::create_always);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->write("abc", 3));
  // With a limit of 5 and 3 bytes used, "de" still fits: the write reports failure but keeps those
  // 2 bytes. The next write adds nothing, so the size stays 5, and "ijk" later continues from
  // there to give "abcdeijk".
  EXPECT_FALSE(f->write("defg", 4));
  EXPECT_EQ(files.last_error(), k_error_disk_full);
  EXPECT_FALSE(f->write("h", 1));
  EXPECT_EQ(f->size(), 5);
  fake.files.set_write_limit(std::nullopt);
  EXPECT_TRUE(f->write("ijk", 3));
  f.reset();
  EXPECT_EQ(fake.files.read_text("C:\\full.bin"), "abcdeijk");
}

TEST_F(FakeFiles, ListingGivesGbkNamesInAFixedOrder) {
  ASSERT_TRUE(fake.files.make_directories("C:\\L\\sub"));
  ASSERT_TRUE(fake.files.write_text("C:\\L\\b.txt", "12345"));
  ASSERT_TRUE(fake.files.write_text("C:\\L\\A.txt", ""));
  ASSERT_TRUE(fake.files.write_text("C:\\L\\\xCE\xC4\xBC\xFE", "1"));  // "文件"
  ASSERT_TRUE(files.set_attributes("C:\\L\\A.txt", k_attr_hidden));
  auto entries = files.list_directory("C:\\L");
  // Just the four created names, so "." and ".." are not listed. Files and folders are mixed by
  // name, not in creation order, and the name starting with byte 0xCE comes after the ASCII ones.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "A.txt");
  EXPECT_EQ(entries[0].attributes, k_attr_hidden);
  EXPECT_EQ(entries[1].name, "b.txt");
  EXPECT_EQ(entries[1].size, 5u);
  EXPECT_EQ(entries[2].name, "sub");
  EXPECT_TRUE(entries[2].is_directory);
  EXPECT_EQ(entries[3].name, "\xCE\xC4\xBC\xFE");
  // A missing folder gives the same empty list as an empty one; only last_error tells them apart.
  EXPECT_TRUE(files.list_directory("C:\\nothing").empty());
  EXPECT_EQ(files.last_error(), k_error_file_not_found);
}

// A host symbolic link plays a junction (to a folder) or a symbolic link (to a file): it shows
// the link bit, as Windows shows it, and removing it leaves what it names alone.
TEST_F(FakeFiles, HostLinksShowAsLinksAndGoAsLinks) {
  ASSERT_TRUE(fake.files.write_text("C:\\victim\\v.txt", "victim"));
  ASSERT_TRUE(fake.files.make_directories("C:\\L"));
  // Made directly on the host through the mapped paths, not through the interface under test.
  fs::create_directory_symlink(fake.host_path("C:\\victim"), fake.host_path("C:\\L\\junction"));
  fs::create_symlink(fake.host_path("C:\\victim\\v.txt"), fake.host_path("C:\\L\\file_link"));
  EXPECT_EQ(files.get_attributes("C:\\L\\junction"), k_attr_directory | k_attr_reparse_point);
  EXPECT_EQ(files.get_attributes("C:\\L\\file_link"), k_attr_archive | k_attr_reparse_point);
  // A file reached through the junction is an ordinary file and doesn't take on the link bit.
  EXPECT_EQ(files.get_attributes("C:\\L\\junction\\v.txt"), k_attr_archive);
  const auto entries = files.list_directory("C:\\L");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "file_link");
  EXPECT_EQ(entries[0].attributes, k_attr_archive | k_attr_reparse_point);
  EXPECT_EQ(entries[1].name, "junction");
  EXPECT_TRUE(entries[1].is_directory);
  EXPECT_EQ(entries[1].attributes, k_attr_directory | k_attr_reparse_point);
  EXPECT_FALSE(files.remove_file("C:\\L\\junction"));
  // Succeeds although the folder behind the link still holds v.txt, because only the link itself
  // is removed. remove_file refuses it above since it counts as a directory.
  EXPECT_TRUE(files.remove_directory("C:\\L\\junction"));
  EXPECT_TRUE(files.remove_file("C:\\L\\file_link"));
  EXPECT_TRUE(files.list_directory("C:\\L").empty());
  EXPECT_EQ(fake.files.read_text("C:\\victim\\v.txt"), "victim");
}

TEST_F(FakeFiles, TimesFreeSpaceAndTempFolder) {
  ASSERT_TRUE(fake.files.write_text("C:\\t.txt", ""));
  ASSERT_TRUE(files.set_times("C:\\t.txt", 100, std::nullopt, 300));
  // nullopt leaves a time as it was, so the two calls together give 100, 200 and 300.
  ASSERT_TRUE(files.set_times("C:\\t.txt", std::nullopt, 200, std::nullopt));
  FileTimes t = fake.files.times("C:\\t.txt");
  EXPECT_EQ(t.created, 100u);
  EXPECT_EQ(t.accessed, 200u);
  EXPECT_EQ(t.modified, 300u);
  EXPECT_FALSE(files.set_times("C:\\none", 1, 1, 1));

  fake.files.set_free_space('d', 12345);
  // Only the drive letter counts, in either case; the folders in the path were never created.
  EXPECT_EQ(files.free_space("D:\\x\\y"), 12345u);
  EXPECT_EQ(files.free_space("C:\\"), fake.files.default_free_space);

  EXPECT_EQ(files.temp_folder(), "C:\\Users\\user\\AppData\\Local\\Temp\\");
  // The folder exists without the test making it, and the trailing backslash is accepted in a
  // lookup.
  EXPECT_TRUE(files.is_directory(files.temp_folder()));
}

}  // namespace
}  // namespace jev::platform::fake
