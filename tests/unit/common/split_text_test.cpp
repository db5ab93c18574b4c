// The split rule: empty items between separators count, an empty remainder does not.
#include "common/split_text.h"

#include <gtest/gtest.h>

namespace jev::common {
namespace {

struct SplitCase {
  std::string text;
  std::string separator;
  std::vector<std::string> expected;
};

TEST(SplitText, FollowsTheListRule) {
  const std::string comma = "\xA3\xAC";  // ，
  const std::string yes = "\xD5\xE6";    // 真
  const SplitCase cases[] = {
      {"a,b", ",", {"a", "b"}},
      {"a,,b", ",", {"a", "", "b"}},
      {"a,b,", ",", {"a", "b"}},
      {"a,b,,", ",", {"a", "b", ""}},
      {",a", ",", {"", "a"}},
      {",", ",", {""}},
      {"", ",", {}},
      {"abc", ",", {"abc"}},
      {"abc", "", {"abc"}},
      {"a+-b+-c", "+-", {"a", "b", "c"}},
      // The three check-box values: first and third ticked, the middle one empty.
      {yes + comma + comma + yes, comma, {yes, "", yes}},
      // "啊啊" holds the bytes A1 B0 across its two characters: no split there.
      {"\xB0\xA1\xB0\xA1", "\xA1\xB0", {"\xB0\xA1\xB0\xA1"}},
      // A backslash trail byte is not a separator.
      {"\x81\x5C\\x", "\\", {"\x81\x5C", "x"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split_text(c.text, c.separator), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace jev::common
