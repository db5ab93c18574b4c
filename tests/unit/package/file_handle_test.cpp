// The file-handle operations: access numbers, seek methods, read counts.
#include <gtest/gtest.h>

#include "package/file_handle.h"
#include "package/temp_name.h"
#include "unit/package/package_fixture.h"

namespace jev::package {
namespace {

using namespace testing;

// Drives the handle functions over a ten-byte in-memory file, then the choice of temporary names.
// Opening takes numbers for access and sharing and yields an empty handle for a missing file or a
// number out of range. The handle keeps one position that seeks and reads move, and closing
// empties it.
TEST(FileHandle, OpensOnlyExistingFilesWithTheNumberedRights) {
  MemoryEnv env;
  env.files.put("C:\\f", "0123456789");
  EXPECT_FALSE(open_file_handle(env.files, "C:\\none", 1, 3));
  EXPECT_FALSE(env.files.exists("C:\\none"));
  EXPECT_FALSE(open_file_handle(env.files, "C:\\f", 4, 0));
  EXPECT_FALSE(open_file_handle(env.files, "C:\\f", 1, -1));
  ASSERT_TRUE(open_file_handle(env.files, "C:\\f", 2, 1));
  EXPECT_EQ(env.files.opens.back().first, platform::Access::write);
  EXPECT_EQ(env.files.opens.back().second, platform::Share::read);
}

TEST(FileHandle, SeekAndReadCounts) {
  MemoryEnv env;
  env.files.put("C:\\f", "0123456789");
  FileHandle file = open_file_handle(env.files, "C:\\f", 1, 3);
  ASSERT_TRUE(file);
  EXPECT_EQ(get_file_size(*file), 10);
  struct Case {
    int method;
    std::int64_t offset;
    std::int64_t count;
    const char* expected;
  };
  // A count of 0 or -1 reads all that is left, while 2147483648, one more than a signed 32-bit
  // number holds, reads nothing.
  const Case cases[] = {
      {0, 2, 3, "234"},        {1, 1, 2, "67"},     {2, -3, 10, "789"},
      {9, 4, 1, "4"},  // unknown method: from the start
      {0, 0, 0, "0123456789"}, {0, 5, -1, "56789"}, {0, 0, 2147483648LL, ""},
  };
  // The cases share one handle, so their order matters: the first ends at position 5, from where
  // the relative seek by 1 reaches 6 and reads "67".
  for (const Case& c : cases) {
    ASSERT_TRUE(seek_file_handle(*file, c.method, c.offset));
    EXPECT_EQ(text(read_file_bytes(*file, c.count)), c.expected)
        << c.method << " " << c.offset << " " << c.count;
  }
  close_file_handle(file);
  EXPECT_FALSE(file);
}

TEST(TempName, SkipsTakenNamesAndCountsRequests) {
  MemoryEnv env;
  env.system.ticks = 0xfe;
  env.files.put("C:\\Temp\\fe.tmp", "");
  env.files.create_directory("C:\\Temp\\ff.tmp");
  std::uint32_t counter = 0;
  EXPECT_EQ(new_temp_name(env.io, "C:\\Temp\\", counter), "C:\\Temp\\100.tmp");
  EXPECT_EQ(counter, 1u);
  // Nothing created the file, so 100 is still free and comes back again. The names fit a start at
  // ticks plus counter: 0xff is taken, 0x100 is not.
  EXPECT_EQ(new_temp_name(env.io, "C:\\Temp\\", counter), "C:\\Temp\\100.tmp");
  env.system.ticks = 0xffffffffu;
  // 0xffffffff plus 1 wraps to 0 in 32 bits, hence the name 0.tmp.
  counter = 1;
  EXPECT_EQ(new_temp_name(env.io, "C:\\Temp\\", counter), "C:\\Temp\\0.tmp");
}

}  // namespace
}  // namespace jev::package
