// Character-aware search and replacement: a pattern never matches across a double-byte
// character, even when its bytes are there.
#include "common/gbk_text.h"

#include <gtest/gtest.h>

namespace jev::common {
namespace {

// "啊" is B0 A1; "\x81\x5C" is a double-byte character whose trail byte is a backslash.
struct FindCase {
  std::string text;
  std::string pattern;
  std::size_t from;
  std::size_t expected;
};

TEST(GbkText, FindTextOnlyAtCharacterBoundaries) {
  const FindCase cases[] = {
      {"abc", "b", 0, 1},
      {"abc", "x", 0, k_not_found},
      {"abcabc", "abc", 1, 3},
      {"\x81\x5C", "\\", 0, k_not_found},
      {"\x81\x5C\\", "\\", 0, 2},
      {"\xB0\xA1\xB0\xA1", "\xA1\xB0", 0, k_not_found},
      {"\xB0\xA1\xB0\xA1", "\xB0\xA1", 1 + 1, 2},
      {"a\xB0\xA1\xB0\xA1", "\xA1\xB0\xA1", 0, k_not_found},
      {"x", "", 0, 0},
      {"x", "y", 5, k_not_found},
      // A lead byte at the very end stands alone.
      {"ab\xB0", "\xB0", 0, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_text(c.text, c.pattern, c.from), c.expected) << c.text << " / " << c.pattern;
  }
}

TEST(GbkText, ReplaceAllSkipsMatchesInsideCharacters) {
  EXPECT_EQ(replace_all("a%X%b%X%", "%X%", "12"), "a12b12");
  EXPECT_EQ(replace_all("\x81\x5C\\", "\\", "\\\\"), "\x81\x5C\\\\");
  EXPECT_EQ(replace_all("aaa", "aa", "b"), "ba");
  EXPECT_EQ(replace_all("abc", "", "x"), "abc");
  EXPECT_EQ(replace_all("", "a", "x"), "");
}

TEST(GbkText, ReplaceAllBytesIgnoresCharacters) {
  EXPECT_EQ(replace_all_bytes("\x81\x5C\\", "\\", "/"), "\x81//");
  EXPECT_EQ(replace_all_bytes(std::string("a\0b", 3), std::string("\0", 1), "-"), "a-b");
}

TEST(GbkText, CutAtCharBoundaryDropsAHalfCharacter) {
  EXPECT_EQ(cut_at_char_boundary("abcd", 2), "ab");
  EXPECT_EQ(cut_at_char_boundary("a\xB0\xA1", 2), "a");
  EXPECT_EQ(cut_at_char_boundary("a\xB0\xA1", 3), "a\xB0\xA1");
  EXPECT_EQ(cut_at_char_boundary("ab", 10), "ab");
}

TEST(GbkText, CaseFoldingTouchesSingleByteLettersOnly) {
  // 0x81 0x41 is one character whose trail byte happens to be 'A'.
  EXPECT_EQ(ascii_lower("AbC\x81\x41Z"), "abc\x81\x41z");
  EXPECT_TRUE(equals_ascii_nocase("Data", "dATA"));
  EXPECT_TRUE(equals_ascii_nocase("\xC5\xE4X", "\xC5\xE4x"));
  EXPECT_FALSE(equals_ascii_nocase("\x81\x41", "\x81\x61"));
  EXPECT_FALSE(equals_ascii_nocase("ab", "abc"));
}

}  // namespace
}  // namespace jev::common
