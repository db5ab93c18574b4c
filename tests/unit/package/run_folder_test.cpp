// A run's folder in the temporary folder, held by its lock, and the removal of what runs that
// were killed left there: never a live run's folder, never anything named otherwise.
#include "package/run_folder.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace jev::package {
namespace {

class RunFolderTest : public ::testing::Test {
 protected:
  RunFolderTest() : temp(fake.files.temp_folder()) {}

  // The folder and lock a killed run leaves: the lock file stays, nobody holds it.
  std::string abandoned_run(std::uint32_t& counter) {
    RunFolder run = make_run_folder(io, temp, counter);
    EXPECT_FALSE(run.path.empty());
    EXPECT_TRUE(fake.files.write_text(run.path + "1.tmp\\data.ini", "safe=secret"));
    EXPECT_TRUE(fake.files.write_text(run.path + "2.tmp.7zjev", "payload copy"));
    EXPECT_TRUE(fake.files.set_attributes(run.path + "1.tmp\\data.ini", platform::k_attr_readonly));
    return run.path;  // the lock is dropped here, as by the end of the process
  }
  bool present(const std::string& name) { return fake.files.exists(temp + name); }

  platform::fake::FakePlatform fake;
  platform::Platform platform = fake.platform();
  Io io = io_of(platform);
  std::string temp;
};

TEST(RunFolderNumber, OnlyThisProgramsOwnNames) {
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"jevsetup-0", 0u},
      {"jevsetup-1f2e", 0x1f2eu},
      {"jevsetup-1f2e.lock", 0x1f2eu},
      {"jevsetup-ffffffff", 0xffffffffu},
      {"jevsetup-", std::nullopt},
      {"jevsetup-.lock", std::nullopt},
      {"jevsetup-123456789", std::nullopt},
      {"jevsetup-1F2E", std::nullopt},
      {"jevsetup-12g", std::nullopt},
      {"jevsetup-notes", std::nullopt},
      {"jevsetup-12.lock.txt", std::nullopt},
      {"jevsetup-12.tmp", std::nullopt},
      {"xjevsetup-12", std::nullopt},
      {"1000.tmp", std::nullopt},
  };
  for (const auto& [name, number] : cases) EXPECT_EQ(run_folder_number(name), number) << name;
}

TEST_F(RunFolderTest, AFolderIsMadeBesideItsLockAndReleasedWithIt) {
  std::uint32_t counter = 0;
  RunFolder run = make_run_folder(io, temp, counter);
  ASSERT_EQ(run.path, temp + "jevsetup-186a0\\");  // tick count 100000
  EXPECT_TRUE(fake.files.is_directory(run.path));
  EXPECT_TRUE(present("jevsetup-186a0.lock"));
  ASSERT_TRUE(fake.files.write_text(run.path + "sub\\file.bin", "x"));
  release_run_folder(io, run);
  EXPECT_TRUE(run.path.empty());
  EXPECT_TRUE(fake.files.list_directory(temp).empty());
}

TEST_F(RunFolderTest, TakenNamesAreSkipped) {
  ASSERT_TRUE(fake.files.make_directories(temp + "jevsetup-186a0"));     // a folder, no lock
  ASSERT_TRUE(fake.files.write_text(temp + "jevsetup-186a1.lock", ""));  // a lock, no folder
  std::uint32_t counter = 0;
  const RunFolder run = make_run_folder(io, temp, counter);
  EXPECT_EQ(run.path, temp + "jevsetup-186a2\\");
}

TEST_F(RunFolderTest, NoFolderWhereTheTemporaryFolderCannotBeWritten) {
  std::uint32_t counter = 0;
  const RunFolder run = make_run_folder(io, temp + "missing\\", counter);
  EXPECT_TRUE(run.path.empty());
  EXPECT_FALSE(run.lock);
  EXPECT_TRUE(fake.files.list_directory(temp).empty());
}

TEST_F(RunFolderTest, WhatKilledRunsLeftIsRemoved) {
  std::uint32_t counter = 0;
  const std::string first = abandoned_run(counter);
  const std::string second = abandoned_run(counter);
  // A folder whose lock is gone and a lock whose folder is gone: ends of runs killed while
  // they cleaned up.
  ASSERT_TRUE(fake.files.write_text(temp + "jevsetup-7\\data.ini", "safe=secret"));
  ASSERT_TRUE(fake.files.write_text(temp + "jevsetup-8.lock", ""));
  const RunFolder own = make_run_folder(io, temp, counter);
  remove_abandoned_run_folders(io, temp, own.path);
  EXPECT_FALSE(fake.files.exists(first));
  EXPECT_FALSE(fake.files.exists(second));
  std::vector<std::string> left;
  for (const platform::DirEntry& entry : fake.files.list_directory(temp))
    left.push_back(entry.name);
  const std::string own_name = own.path.substr(temp.size(), own.path.size() - temp.size() - 1);
  EXPECT_EQ(left, (std::vector<std::string>{own_name, own_name + ".lock"}));
}

// Two installers at once: neither removes the other's folder, whether its lock is held by this
// process or by another one.
TEST_F(RunFolderTest, LiveRunsAreLeftAlone) {
  std::uint32_t counter_a = 0;
  std::uint32_t counter_b = 0;
  RunFolder a = make_run_folder(io, temp, counter_a);
  RunFolder b = make_run_folder(io, temp, counter_b);
  ASSERT_FALSE(a.path.empty());
  ASSERT_FALSE(b.path.empty());
  ASSERT_NE(a.path, b.path);
  ASSERT_TRUE(fake.files.write_text(a.path + "1.tmp\\data.ini", "a"));
  ASSERT_TRUE(fake.files.write_text(b.path + "1.tmp\\data.ini", "b"));
  ASSERT_TRUE(fake.files.write_text(temp + "jevsetup-5\\2.tmp.7zjev", "other process"));
  ASSERT_TRUE(fake.files.write_text(temp + "jevsetup-5.lock", ""));
  fake.files.lock(temp + "jevsetup-5.lock", true);

  remove_abandoned_run_folders(io, temp, a.path);
  remove_abandoned_run_folders(io, temp, b.path);
  EXPECT_EQ(fake.files.read_text(a.path + "1.tmp\\data.ini"), "a");
  EXPECT_EQ(fake.files.read_text(b.path + "1.tmp\\data.ini"), "b");
  EXPECT_TRUE(fake.files.exists(temp + "jevsetup-5\\2.tmp.7zjev"));
  EXPECT_TRUE(present("jevsetup-5.lock"));

  // Once the other process has ended, its folder goes with the next run.
  fake.files.lock(temp + "jevsetup-5.lock", false);
  release_run_folder(io, b);
  remove_abandoned_run_folders(io, temp, a.path);
  EXPECT_FALSE(present("jevsetup-5"));
  EXPECT_FALSE(present("jevsetup-5.lock"));
  EXPECT_TRUE(fake.files.exists(a.path + "1.tmp\\data.ini"));
}

TEST_F(RunFolderTest, OtherNamesAreNeverTouched) {
  const char* kept[] = {
      "1000.tmp\\data.ini",        "jevsetup-notes\\a.txt",
      "jevsetup-12g\\a.txt",       "JEVSETUP-1F\\a.txt",
      "jevsetup-123456789\\a.txt", "jevsetup-2.lock\\a.txt"};  // a folder named like a lock
  for (const char* path : kept) ASSERT_TRUE(fake.files.write_text(temp + path, "user"));
  ASSERT_TRUE(fake.files.write_text(temp + "jevsetup-3", "a file named like a run folder"));
  ASSERT_TRUE(fake.files.write_text(temp + "other.lock", ""));
  remove_abandoned_run_folders(io, temp, "");
  for (const char* path : kept) EXPECT_TRUE(fake.files.exists(temp + path)) << path;
  EXPECT_TRUE(present("jevsetup-3"));
  EXPECT_TRUE(present("other.lock"));
}

}  // namespace
}  // namespace jev::package
