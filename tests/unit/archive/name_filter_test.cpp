// Wildcard selection with the archive tools' meaning (checked against 7zz by hand: see the
// comments of name_filter.h).
#include "archive/name_filter.h"

#include <gtest/gtest.h>

#include "archive/entry_path.h"

namespace jev::archive {
namespace {

// Matching ignores case, and a dot is an ordinary character, so "*.*" needs a real dot in the
// name. "*a*a" on "banana" needs backtracking: ending the second star at the middle "a" leaves
// "na" over, so it has to stretch to the last one.
TEST(WildcardMatch, StarAndQuestionMark) {
  struct Case {
    const char16_t* pattern;
    const char16_t* name;
    bool match;
  };
  const Case cases[] = {
      {u"*", u"anything.txt", true},
      {u"*.txt", u"a.txt", true},
      {u"*.txt", u"a.txt.bak", false},
      {u"*.*", u"noext", false},
      {u"*.*", u"a.b", true},
      {u"a?c", u"abc", true},
      {u"a?c", u"ac", false},
      {u"A*C.TXT", u"abbbc.txt", true},
      {u"*a*a", u"banana", true},
      {u"*a*b", u"banana", false},
      {u"", u"", true},
      {u"\u4E2D*", u"\u4E2D\u6587", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match)
        << std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern));
  }
}

struct SelectCase {
  std::vector<std::string> include, exclude;
  const char16_t* entry;
  bool selected;
};

// Patterns are compared with the path part by part, with either slash as separator. "d*" takes
// dir/e.bin because it matches the leading directory "dir", while "*.txt" matches neither "dir"
// nor, without recursion, the b.txt below it; the same holds for exclusions. An empty include list
// selects everything that is not excluded.
TEST(NameFilter, SelectsLikeTheArchiveTools) {
  const SelectCase cases[] = {
      {{}, {}, u"dir/sub/c.txt", true},
      {{"*"}, {}, u"dir/sub/c.txt", true},
      {{"*.txt"}, {}, u"a.txt", true},
      {{"*.txt"}, {}, u"dir/b.txt", false},   // not recursive
      {{"dir"}, {}, u"dir/sub/c.txt", true},  // a directory selects its contents
      {{"DIR\\*.txt"}, {}, u"dir/b.txt", true},
      {{"dir/sub"}, {}, u"dir/b.txt", false},
      {{"d*"}, {}, u"dir/e.bin", true},
      {{"*"}, {"dir"}, u"dir/e.bin", false},
      {{"*"}, {"*.txt"}, u"dir/b.txt", true},
      {{"a.txt", "b.txt"}, {"a.txt"}, u"a.txt", false},  // exclusions win
      {{}, {"Data\\config.ini"}, u"Data/config.ini", false},
      {{}, {"Data\\config.ini"}, u"Data/other.ini", true},
  };
  for (const SelectCase& c : cases) {
    const NameFilter filter(c.include, c.exclude);
    // The message shows just the first pattern of each list, and tests for empty lists first
    // because indexing an empty vector is undefined.
    EXPECT_EQ(filter.selected(split_entry_name(c.entry)), c.selected)
        << (c.include.empty() ? "" : c.include[0]) << " / "
        << (c.exclude.empty() ? "" : c.exclude[0]);
  }
}

}  // namespace
}  // namespace jev::archive
