// text_between: left/right delimiters, 1-based positions, offsets and out-of-range cases.
#include "common/text_between.h"

#include <gtest/gtest.h>

namespace jev::common {
namespace {

// Runs text_between over a table of delimiters, absolute positions and offsets, comparing each cut
// with the expected text. A row leaves start or end as {} to let the delimiter decide; a given
// position takes the delimiter's place. One loop runs all the rows, so what names the row that
// failed.
struct BetweenCase {
  const char* what;
  std::string text;
  std::string left;
  std::string right;
  // Counts the characters to skip: 2 on "abcdef" leaves "cdef".
  std::optional<std::int64_t> start;
  // The 1-based position of the last character kept, not a length: start 1 and end 4 on "abcdef"
  // give "bcd".
  std::optional<std::int64_t> end;
  // Moves the beginning on from the end of the left delimiter: 5 skips the five characters of
  // "HKLM\".
  std::int64_t left_offset;
  // Moves the end: 1 takes in the ")" itself, -4 drops "\App".
  std::int64_t right_offset;
  std::string expected;
};

TEST(TextBetween, FiveRules) {
  const std::string text = "GetReg(HKLM\\Soft\\App)";
  const BetweenCase cases[] = {
      {"left and right", text, "(", ")", {}, {}, 0, 0, "HKLM\\Soft\\App"},
      {"left not found", text, "[", ")", {}, {}, 0, 0, ""},
      {"right not found", text, "(", "]", {}, {}, 0, 0, ""},
      {"left only runs to the end", text, "(", "", {}, {}, 0, 0, "HKLM\\Soft\\App)"},
      {"right only starts at the first character", text, "", "(", {}, {}, 0, 0, "GetReg"},
      {"neither: whole text", "abc", "", "", {}, {}, 0, 0, "abc"},
      {"left offset", text, "(", ")", {}, {}, 5, 0, "Soft\\App"},
      {"right offset", text, "(", ")", {}, {}, 0, 1, "HKLM\\Soft\\App)"},
      {"negative right offset", text, "(", ")", {}, {}, 0, -4, "HKLM\\Soft"},
      {"start given: after the first start characters", "abcdef", "", "", 2, {}, 0, 0, "cdef"},
      {"start wins over left", "abcdef", "e", "", 1, {}, 0, 0, "bcdef"},
      {"end is an absolute position", "abcdef", "", "", 1, 4, 0, 0, "bcd"},
      {"end with left", "a=bcdef", "=", "", {}, 5, 0, 0, "bcd"},
      {"end wins over right", "a=bc;def", "=", ";", {}, 6, 0, 0, "bc;d"},
      {"right searched after the start", "x)a(b)", "(", ")", {}, {}, 0, 0, "b"},
      {"start past the text", "abc", "", "", 3, {}, 0, 0, ""},
      {"negative start", "abc", "", "", -1, {}, 0, 0, ""},
      {"end past the text", "abc", "", "", 0, 4, 0, 0, ""},
      {"end before start", "abcdef", "", "", 3, 2, 0, 0, ""},
      {"left offset past the text", "ab(", "(", "", {}, {}, 1, 0, ""},
      {"empty text", "", "", "", {}, {}, 0, 0, ""},
      // "(" inside the double-byte character 0x81 0x28 is not a delimiter.
      {"no match inside a character", "\x81(x(y)", "(", ")", {}, {}, 0, 0, "y"},
  };
  // In "x)a(b)" the left delimiter is at position 4, so the ")" at 2 is passed over and the one at
  // 6 closes the cut, which gives "b".
  for (const auto& c : cases) {
    EXPECT_EQ(text_between(c.text, c.left, c.right, c.start, c.end, c.left_offset, c.right_offset),
              c.expected)
        << c.what;
  }
}

}  // namespace
}  // namespace jev::common
