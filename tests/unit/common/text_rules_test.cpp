// Boolean texts, path normalisation, switch test.
#include "common/text_rules.h"

#include <gtest/gtest.h>

namespace jev::common {
namespace {

// Checks which text counts as true, how a path is tidied and when a switch counts as present. The
// Chinese texts are written as GBK bytes: D5 E6 is the true text and BC D9 the false one.
TEST(TextRules, OnlyExactTrueTextIsTrue) {
  EXPECT_TRUE(is_true_text("\xD5\xE6"));
  // Blanks on either side, the doubled text and a lone first byte rule out trimming and prefix
  // matching.
  for (const std::string text :
       {"", "\xBC\xD9", "\xD5\xE6 ", " \xD5\xE6", "1", "true", "\xD5\xE6\xD5\xE6", "\xD5"}) {
    EXPECT_FALSE(is_true_text(text)) << text;
  }
  EXPECT_EQ(bool_text(true), "\xD5\xE6");
  EXPECT_EQ(bool_text(false), "\xBC\xD9");
}

// The drive letter becomes a capital and one trailing backslash goes. The last byte must be judged
// as part of its character: in 81 5C the 5C is a trail byte, and cutting it would leave half a
// character.
TEST(TextRules, NormalizePath) {
  const std::pair<std::string, std::string> cases[] = {
      {"c:\\Program Files\\App\\", "C:\\Program Files\\App"},
      {"C:\\App", "C:\\App"},
      {"d:\\\\", "D:\\"},  // only one backslash goes
      {"\\\\server\\share\\", "\\\\server\\share"},
      {"", ""},
      {"\\", ""},
      {"1:\\", "1:"},
      // A double-byte character ending in 0x5C keeps its trail byte.
      {"c:\\\x81\x5C", "C:\\\x81\x5C"},
      {"c:\\\x81\x5C\\", "C:\\\x81\x5C"},
      {"\xD6\xD0\\", "\xD6\xD0"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_path(in), out) << in;
}

TEST(TextRules, ContainsSwitch) {
  EXPECT_TRUE(contains_switch("setup.exe -jp", "-jp"));
  EXPECT_FALSE(contains_switch("setup.exe -JP", "-jp"));
  // A plain search finds an empty text at position 0, so an empty switch needs its own check to
  // count as absent.
  EXPECT_FALSE(contains_switch("setup.exe -jp", ""));
  EXPECT_FALSE(contains_switch("", "-hp"));
  EXPECT_TRUE(contains_switch("-hideend", "-hideend"));
}

}  // namespace
}  // namespace jev::common
