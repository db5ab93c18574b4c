// Recognising and repairing the 7z signature.
#include <gtest/gtest.h>

#include "package/archive_signature.h"
#include "unit/package/package_fixture.h"

namespace jev::package {
namespace {

using namespace testing;

// Checks how a file's first bytes are judged to be a 7z archive and how a damaged start is put
// right. The check answers with the offset of the signature, 0 or 1, or with -1. The restore takes
// an offset at which to write, yet leaves a file alone that already has a signature. Both run
// against files in a MemoryEnv, so results are read back as plain strings.
const std::string k_v03("7z\xBC\xAF\x27\x1C\x00\x03", 8);
const std::string k_v04("7z\xBC\xAF\x27\x1C\x00\x04", 8);
// Differs from k_v04 in the second byte alone, 0x0A for 'z'. The explicit length 8 is needed in
// all three constants, because the bytes hold a NUL at which a plain literal would end.
const std::string k_stored("7\x0A\xBC\xAF\x27\x1C\x00\x04", 8);
const std::string k_rest = counting_bytes(40);

TEST(ArchiveSignature, CheckFindsTheSignatureAtZeroOrOne) {
  struct Case {
    const char* name;
    std::string bytes;
    int expected;
  };
  const Case cases[] = {
      {"version 0.3 at 0", k_v03 + k_rest, 0},
      {"version 0.4 at 0", k_v04 + k_rest, 0},
      {"version 0.4 at 1", "x" + k_v04 + k_rest, 1},
      {"major version 1", std::string("7z\xBC\xAF\x27\x1C\x01\x00", 8) + k_rest, -1},
      {"stored configuration form", k_stored + k_rest, -1},
      {"signature at 2", "xy" + k_v03 + k_rest, -1},
      {"seven bytes only", k_v03.substr(0, 7), -1},
      {"exactly eight", k_v03, 0},
      {"empty file", "", -1},
  };
  for (const Case& c : cases) {
    MemoryEnv env;
    env.files.put("C:\\a.7z", c.bytes);
    EXPECT_EQ(check_archive_signature(env.io, "C:\\a.7z"), c.expected) << c.name;
  }
  MemoryEnv env;
  EXPECT_EQ(check_archive_signature(env.io, "C:\\missing.7z"), -1);
}

TEST(ArchiveSignature, RestoreWritesOnlyIntoFilesWithoutASignature) {
  struct Case {
    const char* name;
    std::string before;
    std::int64_t offset;
    std::string after;
  };
  std::string plain = counting_bytes(40);
  std::string repaired_at_19 = plain;
  // Two bytes change, at 19 and 20; the length stays 40.
  repaired_at_19.replace(19, 2, "7z");
  const Case cases[] = {
      {"stored configuration archive", k_stored + k_rest, 0, k_v04 + k_rest},
      // A current 7z file handed over as a payload must stay intact.
      {"valid 0.4 archive, payload offset", k_v04 + k_rest, 19, k_v04 + k_rest},
      {"valid 0.3 archive", k_v03 + k_rest, 19, k_v03 + k_rest},
      {"signature at offset 1", "x" + k_v04 + k_rest, 0, "x" + k_v04 + k_rest},
      {"no signature, payload offset", plain, 19, repaired_at_19},
  };
  for (const Case& c : cases) {
    MemoryEnv env;
    env.files.put("C:\\a.7z", c.before);
    EXPECT_TRUE(restore_archive_signature(env.io, "C:\\a.7z", c.offset)) << c.name;
    EXPECT_EQ(env.files.get("C:\\a.7z"), c.after) << c.name;
  }
}

TEST(ArchiveSignature, RestoreOpensExclusivelyForDataAccess) {
  MemoryEnv env;
  env.files.put("C:\\a.7z", k_stored + k_rest);
  ASSERT_TRUE(restore_archive_signature(env.io, "C:\\a.7z", 0));
  // back() on an empty vector is undefined, so this has to stop the test first.
  ASSERT_FALSE(env.files.opens.empty());
  EXPECT_EQ(env.files.opens.back().first, platform::Access::data);
  EXPECT_EQ(env.files.opens.back().second, platform::Share::none);
  EXPECT_FALSE(restore_archive_signature(env.io, "C:\\missing.7z", 0));
}

}  // namespace
}  // namespace jev::package
