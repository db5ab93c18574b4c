// Safety of entry names: every refused shape, and the GBK form of accepted ones.
#include "archive/entry_path.h"

#include <gtest/gtest.h>

namespace jev::archive {
namespace {

TEST(EntryPath, RefusesNamesThatLeaveTheDestination) {
  // Device names are tried in mixed case, with an extension and with a space before the dot, so a
  // plain comparison with the bare name would not be enough to pass.
  const char16_t* refused[] = {
      u"/etc/passwd",      u"\\Windows\\x.dll", u"C:\\x.txt", u"c:x.txt",  u"../x.txt",
      u"a/../../x",        u"a\\..\\x",         u"...",       u".. /x",    u"CON",
      u"nul.txt",          u"dir/Com1.log",     u"LPT9",      u"aux .txt", u"CONOUT$",
      u"a/b:stream",       u"a\x01b",           u"what?.txt", u"",         u"/",
      u"a/\U0001F600.txt",  // no GBK form
  };
  for (const char16_t* name : refused) {
    // A fresh string for each name, so the check below proves that this very call gave a reason.
    std::string reason;
    EXPECT_FALSE(make_entry_path(name, reason).has_value())
        << std::string(name, name + std::char_traits<char16_t>::length(name));
    EXPECT_FALSE(reason.empty());
  }
}

TEST(EntryPath, AcceptsOrdinaryNamesAndJoinsThemWithBackslashes) {
  std::string reason;
  const auto path = make_entry_path(u"dir/./sub\\\u4E2D\u6587.txt", reason);
  ASSERT_TRUE(path.has_value()) << reason;
  // Both kinds of slash separate parts and the "." part is dropped, which leaves dir, sub and the
  // file name.
  EXPECT_EQ(path->parts.size(), 3u);
  EXPECT_EQ(path->relative, "dir\\sub\\\xD6\xD0\xCE\xC4.txt");
  // Near misses of the refused shapes: dots within or before a name, and names that merely begin
  // like a device.
  for (const char16_t* ok : {u"a..b", u".hidden", u"COM10", u"console.txt", u"x/.y/z"}) {
    EXPECT_TRUE(make_entry_path(ok, reason).has_value());
  }
}

}  // namespace
}  // namespace jev::archive
