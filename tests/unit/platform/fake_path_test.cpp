// Windows paths of the fake backend: where they land under the root, case-insensitive lookup
// of existing entries, and GBK names whose trail byte is a backslash.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fake/fake_platform.h"

namespace jev::platform::fake {
namespace {

namespace fs = std::filesystem;

// "测试" and "乗" (whose second byte is 0x5C, a backslash) in GBK.
constexpr const char* k_test_dir = "\xB2\xE2\xCA\xD4";
constexpr const char* k_backslash_char = "\x81\x5C";

struct PathCase {
  const char* windows;
  const char* host;  // relative to the root; empty when the path is invalid
};

TEST(FakePath, MapsWindowsPathsUnderTheRoot) {
  FakePlatform fake;
  fake.files.paths().current_directory = "D:\\work";
  const std::string chinese = std::string("C:\\") + k_test_dir + "\\a.txt";
  const std::string tricky = std::string("C:\\x") + k_backslash_char + "y\\z";
  const PathCase cases[] = {
      {"C:\\A\\b.txt", "C/A/b.txt"},
      {"c:/A/b.txt", "C/A/b.txt"},
      {"C:\\A\\.\\x\\..\\b.txt", "C/A/b.txt"},
      {"C:\\A\\\\b.txt\\", "C/A/b.txt"},
      {"C:\\..\\..\\b", "C/b"},  // ".." stops at the drive
      {"C:\\a.\\b ", "C/a/b"},   // trailing dots and blanks dropped
      {"\\\\srv\\share\\f", "UNC/srv/share/f"},
      {"\\\\?\\C:\\long", "C/long"},
      {"sub\\f", "D/work/sub/f"},
      {"\\top", "D/top"},
      {chinese.c_str(), "C/\xE6\xB5\x8B\xE8\xAF\x95/a.txt"},
      {tricky.c_str(), "C/x\xE4\xB9\x97y/z"},
      {"C:\\a<b", ""},
      {"C:\\a|b", ""},
      {"C:\\a\"b", ""},
      {"C:\\a?", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    ResolvedPath r = fake.files.paths().resolve(c.windows);
    if (c.host[0] == '\0') {
      EXPECT_EQ(r.error, k_error_invalid_name) << c.windows;
      EXPECT_TRUE(r.host.empty()) << c.windows;
    } else {
      EXPECT_EQ(r.error, 0u) << c.windows;
      EXPECT_EQ(r.host, fake.root() / c.host) << c.windows;
    }
  }
}

TEST(FakePath, FindsExistingEntriesWhateverTheirCase) {
  FakePlatform fake;
  ASSERT_TRUE(fake.files.make_directories("C:\\Program Files\\My App"));
  ASSERT_TRUE(fake.files.write_text("C:\\Program Files\\My App\\Read.Me", "x"));
  EXPECT_EQ(fake.host_path("c:\\PROGRAM FILES\\my app\\READ.ME"),
            fake.root() / "C/Program Files/My App/Read.Me");
  // A new name below an existing directory keeps its own case.
  EXPECT_EQ(fake.host_path("C:\\program files\\MY APP\\New.txt"),
            fake.root() / "C/Program Files/My App/New.txt");
  EXPECT_EQ(fake.files.read_text("c:\\program files\\my app\\read.me"), "x");
}

TEST(FakePath, StoresGbkNamesAsUtf8OnDisk) {
  FakePlatform fake;
  const std::string dir = std::string("C:\\") + k_test_dir;
  ASSERT_TRUE(fake.files.create_directory(dir));
  ASSERT_TRUE(fake.files.write_text(dir + "\\" + k_backslash_char + ".txt", "data"));
  EXPECT_TRUE(fs::is_regular_file(fake.root() / "C/\xE6\xB5\x8B\xE8\xAF\x95/\xE4\xB9\x97.txt"));
  auto entries = fake.files.list_directory(dir);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, std::string(k_backslash_char) + ".txt");
}

}  // namespace
}  // namespace jev::platform::fake
