// Code page 936 conversion, including text that does not convert.
#include "common/codepage.h"

#include <gtest/gtest.h>

namespace jev::common {
namespace {

TEST(Codepage, GbkAndUtf16RoundTrip) {
  const std::string gbk = "C:\\\xB3\xCC\xD0\xF2\\\xD6\xD0\xCE\xC4.txt";  // C:\程序\中文.txt
  const std::u16string wide = u"C:\\\u7A0B\u5E8F\\\u4E2D\u6587.txt";
  EXPECT_EQ(gbk_to_utf16(gbk), wide);
  EXPECT_EQ(utf16_to_gbk(wide), gbk);
  EXPECT_EQ(gbk_to_utf16(""), u"");
  EXPECT_EQ(utf16_to_gbk(u""), "");
}

TEST(Codepage, Utf8Forms) {
  EXPECT_EQ(gbk_to_utf8("\xD5\xE6"), "\xE7\x9C\x9F");  // 真
  EXPECT_EQ(utf8_to_gbk("\xE7\x9C\x9F"), "\xD5\xE6");
  // A trail byte 0x5C survives the trip.
  EXPECT_EQ(utf8_to_gbk(gbk_to_utf8("\x81\x5C")), "\x81\x5C");
}

TEST(Codepage, UnconvertibleTextIsReplacedNotDropped) {
  // Thai is not in code page 936; the rest of the text stays.
  EXPECT_EQ(utf16_to_gbk(u"a\u0E01b"), "a?b");
  // A lone lead byte at the end.
  const std::u16string wide = gbk_to_utf16("ab\x81");
  ASSERT_EQ(wide.size(), 3u);
  EXPECT_EQ(wide.substr(0, 2), u"ab");
  EXPECT_EQ(utf8_to_gbk("a\xFF"
                        "b"),
            "a?b");
}

}  // namespace
}  // namespace jev::common
