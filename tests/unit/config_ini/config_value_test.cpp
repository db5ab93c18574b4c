// data.ini access and the typed conversions.
#include "config/config_value.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/fake/fake_platform.h"

namespace jev::config {
namespace {

// Written as byte escapes, so the bytes compared do not depend on the encoding in which the
// compiler reads this source.
const std::string k_main =
    "\xC4\xBE\xD3\xE3\xC8\xED\xBC\xFE\xB0\xB2\xD7\xB0\xC5\xE4\xD6\xC3";  // 木鱼软件安装配置
const std::string k_name = "\xC4\xBE\xD3\xE3\xC8\xED\xBC\xFE\xC3\xFB\xB3\xC6";  // 木鱼软件名称

TEST(ConfigValue, ReadsTheMainSectionOfDataIni) {
  platform::fake::FakePlatform fake;
  // The same key stands first in another section with the value "no", so a search that ignored
  // sections would return that. The key "safe" is asked for in capitals below to show that case
  // does not matter.
  ASSERT_TRUE(fake.files.write_text("C:\\cfg\\data.ini", "[other]\r\n" + k_name + "=no\r\n[" +
                                                             k_main + "]\r\n" + k_name +
                                                             "=\xB2\xE2\xCA\xD4\r\nsafe=pw\r\n"));
  EXPECT_EQ(read_config_value(fake.files, "C:\\cfg\\", k_name), "\xB2\xE2\xCA\xD4");
  EXPECT_EQ(read_config_value(fake.files, "C:\\cfg\\", "SAFE"), "pw");
  EXPECT_EQ(read_config_value(fake.files, "C:\\cfg\\", "missing"), "");
  // A missing file gives the same empty text as a missing key, so callers cannot tell the two
  // apart by the result.
  EXPECT_EQ(read_config_value(fake.files, "C:\\none\\", k_name), "");
}

TEST(ConfigValue, EmptyConfigDirReadsNothing) {
  // Without a configuration, a data.ini that happens to lie in the current directory (or at
  // the root of the fake drive) must not configure anything.
  platform::fake::FakePlatform fake;
  const std::string stray = "[" + k_main + "]\r\n" + k_name + "=stray\r\n";
  // The file is valid and holds the requested key, so an empty result can only mean that it was
  // not used.
  ASSERT_TRUE(fake.files.write_text("C:\\data.ini", stray));
  EXPECT_EQ(read_config_value(fake.files, "", k_name), "");
}

TEST(ConfigValue, TextToNumber) {
  constexpr std::int64_t k_max64 = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t k_min64 = std::numeric_limits<std::int64_t>::min();
  // Blanks in front are skipped, one sign is accepted, and reading stops at the first byte that is
  // no digit: "12abc" gives 12 and "1.9" gives 1. No digits at all gives 0. Values out of range
  // stop at the nearest limit, so 9223372036854775808 gives the maximum.
  const std::pair<std::string, std::int64_t> cases[] = {
      {"", 0},
      {"abc", 0},
      {"12", 12},
      {"  12  ", 12},
      {"-5", -5},
      {"+7", 7},
      {"12abc", 12},
      {"1.9", 1},
      {"-", 0},
      {"0012", 12},
      {"4294967296", 4294967296},
      {"9223372036854775807", k_max64},
      {"9223372036854775808", k_max64},
      {"-9223372036854775808", k_min64},
      {"-99999999999999999999", k_min64},
      {"\xA3\xB1", 0},  // a full-width digit is not a number
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(text_to_int64(text), value) << text;

  EXPECT_EQ(text_to_int("123"), 123);
  EXPECT_EQ(text_to_int("-2147483648"), std::numeric_limits<int>::min());
  // The int form stops at its own limits. Simply dropping the upper bits of 99999999999 would give
  // 1215752191, a believable but wrong number.
  EXPECT_EQ(text_to_int("99999999999"), std::numeric_limits<int>::max());
  EXPECT_EQ(text_to_int("-99999999999"), std::numeric_limits<int>::min());
}

TEST(ConfigValue, TypedReadsAndNumberedKeys) {
  const std::string title = "\xB1\xEA\xCC\xE2";  // 标题
  const IniFile ini =
      IniFile::parse("[list]\r\ncount=2\r\n" + title + "1=one\r\n" + title + "2=two\r\n" + title +
                     "3=beyond\r\nshow=\xD5\xE6\r\n" + "hide=\xBC\xD9\r\nsize=5000000000\r\n");
  // The number is appended without padding, so 2 and 10 give one and two digits, unlike the volume
  // suffixes.
  EXPECT_EQ(numbered_key(title, 2), title + "2");
  EXPECT_EQ(numbered_key("k", 10), "k10");
  EXPECT_EQ(read_ini_int(ini, "list", "count"), 2);
  EXPECT_EQ(read_ini_item(ini, "list", title, 2), "two");
  EXPECT_EQ(read_ini_item(ini, "list", title, 4), "");
  EXPECT_TRUE(read_ini_bool(ini, "list", "show"));
  EXPECT_FALSE(read_ini_bool(ini, "list", "hide"));
  // A missing key counts as false, and for numbers as 0, so the typed reads have no separate sign
  // for absence.
  EXPECT_FALSE(read_ini_bool(ini, "list", "missing"));
  // 5000000000 does not fit into 32 bits, so this fails if the value passes through an int on the
  // way.
  EXPECT_EQ(read_ini_int64(ini, "list", "size"), 5000000000);
  EXPECT_EQ(read_ini_int(ini, "list", "missing"), 0);
}

}  // namespace
}  // namespace jev::config
