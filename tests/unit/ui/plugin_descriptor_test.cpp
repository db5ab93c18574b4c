// Descriptors of plug-in calls: the message texts in their internal form, the argument types,
// full-width digits, the 15-argument cap and the stores that keep argument addresses valid.
#include "ui/plugin_descriptor.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ui/plugin_messages.h"

namespace jev::ui {
namespace {

// Checks the two steps that turn a message text into the arguments of an export. to_descriptor
// rewrites the text into records of label, type and value, and parse_descriptor puts each record's
// value into the argument slot of the same position. Integers are passed as values, while texts
// and bytes are passed as addresses of copies held in the stores of a State, so that State has to
// outlive any use of the arguments. The constants spell the markers and type names as bytes of the
// double-byte encoding, so the expectations do not depend on how the source is encoded.
const std::string k_mark = "$\xB2\xCE\xCA\xFD\xA3\xAC";  // $参数，
const std::string k_rec = "\r\nDLL\xB1\xEA\xBC\xC7$";    // \r\nDLL标记$
const std::string k_int = "\xD5\xFB\xCA\xFD\xD0\xCD";    // 整数型
const std::string k_text = "\xCE\xC4\xB1\xBE\xD0\xCD";   // 文本型
const std::string k_bytes = "\xD7\xD6\xBD\xDA\xBC\xAF";  // 字节集
const std::string k_comma = "\xA3\xAC";                  // ，
const std::string k_msg = "\xCF\xFB\xCF\xA2";            // 消息
const std::string k_p1 = "\xB2\xCE\xCA\xFD\xD2\xBB";     // 参数一
const std::string k_p2 = "\xB2\xCE\xCA\xFD\xB6\xFE";     // 参数二

// Leaves out the record marker, because the message forms differ in whether one follows the last
// record.
std::string record(const std::string& label, const std::string& type, const std::string& value) {
  return label + k_mark + type + k_mark + value;
}

// A negative value wraps to the unsigned word with the same bits, so -1 becomes a word of all
// ones, which an export that declares a signed parameter reads as -1 again.
std::uintptr_t as_arg(std::intptr_t value) {
  return static_cast<std::uintptr_t>(value);
}

TEST(PluginDescriptor, EveryMessageTextInItsInternalForm) {
  struct Row {
    std::string message;
    std::string descriptor;
    std::vector<std::intptr_t> arguments;
  };
  // The forms are compared byte for byte, including their irregularities: 1001, 1002 and 2000 end
  // with a record marker, 1003 and 1004 do not, and only 1002 and 2000 carry labels. Neither
  // difference may change the arguments.
  const Row rows[] = {
      {page_shown_message(0),
       record("", k_int, "1001") + k_rec + record("", k_int, "0") + k_rec,
       {1001, 0}},
      {navigate_message(0, 1),
       record(k_msg, k_int, "1002") + k_rec + record(k_p1, k_int, "0") + k_rec +
           record(k_p2, k_int, "1") + k_rec,
       {1002, 0, 1}},
      {navigate_message(0, -1),
       record(k_msg, k_int, "1002") + k_rec + record(k_p1, k_int, "0") + k_rec +
           record(k_p2, k_int, "-1") + k_rec,
       {1002, 0, -1}},
      {close_answer_message(1),
       record("", k_int, "1003") + k_rec + record("", k_int, "1"),
       {1003, 1}},
      {close_answer_message(0),
       record("", k_int, "1003") + k_rec + record("", k_int, "0"),
       {1003, 0}},
      {placement_message(2), record("", k_int, "1004") + k_rec + record("", k_int, "2"), {1004, 2}},
      {uninstall_message(1),
       record(k_msg, k_int, "2000") + k_rec + record(k_p1, k_int, "1") + k_rec,
       {2000, 1}},
      {uninstall_message(2),
       record(k_msg, k_int, "2000") + k_rec + record(k_p1, k_int, "2") + k_rec,
       {2000, 2}},
  };
  for (const Row& row : rows) {
    const std::string descriptor = to_descriptor(row.message);
    EXPECT_EQ(descriptor, row.descriptor) << row.message;
    config::State stores;
    const PluginArguments arguments = parse_descriptor(descriptor, stores);
    for (std::size_t k = 0; k < arguments.size(); ++k) {
      // Slots beyond the row's own arguments must be 0, which also shows that a marker at the end
      // adds no stray value.
      const std::intptr_t expected = k < row.arguments.size() ? row.arguments[k] : 0;
      EXPECT_EQ(arguments[k], as_arg(expected)) << row.message << " argument " << k + 1;
    }
  }
}

TEST(PluginDescriptor, IntegersReadFullWidthDigitsBlanksAndOneSign) {
  // Leading blanks are skipped, one sign is taken, and reading stops at the first character that
  // is not a digit: "12ab34" gives 12, and "- 3" gives 0 because a blank follows the sign. Values
  // out of range stop at the 32-bit limits instead of wrapping. One literal is split before its 2,
  // since the hex escape in front would otherwise swallow that digit.
  const std::pair<std::string, std::int32_t> rows[] = {
      {"", 0},
      {"42", 42},
      {"  +7", 7},
      {"-15", -15},
      {"12ab34", 12},
      {"abc", 0},
      {"- 3", 0},
      {"\xA3\xB2\xA3\xB0\xA3\xB0\xA3\xB1", 2001},  // ２００１
      {"\xA1\xA1\xA3\xAD\xA3\xB4\xA3\xB5", -45},   // 　－４５
      {"\xA3\xB1"
       "2\xA3\xB3",
       123},  // １2３
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
  };
  for (const auto& [text, expected] : rows) {
    EXPECT_EQ(read_plugin_integer(text), expected) << text;
  }
}

TEST(PluginDescriptor, TypesEmptyValuesAndUnknownTypesKeepTheirPositions) {
  // The length is given explicitly because the zero byte in the middle would otherwise end the
  // string after one byte.
  const std::string raw("\x01\x00\xFF", 3);
  const std::string descriptor = record("a", k_int, "5") + k_rec +                      // 1
                                 record("b", k_text, "C:\\\xB2\xE2\xCA\xD4") + k_rec +  // 2 测试
                                 record("c", k_text, "") + k_rec +                      // 3
                                 record("d", k_bytes, raw) + k_rec +                    // 4
                                 record("e", k_bytes, "") + k_rec +                     // 5
                                 record("f", "\xB8\xA1\xB5\xE3", "9") + k_rec +         // 6
                                 "g" + k_rec +                                          // 7
                                 record("h", k_int, "8");                               // 8
  config::State stores;
  const PluginArguments a = parse_descriptor(descriptor, stores);
  EXPECT_EQ(a[0], 5u);
  ASSERT_NE(a[1], 0u);
  EXPECT_STREQ(reinterpret_cast<const char*>(a[1]), "C:\\\xB2\xE2\xCA\xD4");
  EXPECT_EQ(a[2], 0u) << "an empty text passes 0, not the address of an empty text";
  ASSERT_NE(a[3], 0u);
  // Bytes are compared by length, not as a text, because they may hold zeros; the argument is only
  // an address and carries no size.
  EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(a[3]), raw.data(), raw.size()), 0);
  EXPECT_EQ(a[4], 0u);
  EXPECT_EQ(a[5], 0u) << "an unknown type passes 0";
  // Record 7 is a bare label without type or value, yet it still takes up its slot.
  EXPECT_EQ(a[6], 0u);
  EXPECT_EQ(a[7], 8u) << "records after an unknown type keep their positions";
  for (std::size_t k = 8; k < a.size(); ++k) EXPECT_EQ(a[k], 0u);
  // Only the non-empty text and the non-empty bytes are stored; values passed as 0 leave nothing
  // behind.
  EXPECT_EQ(stores.plugin_text_store.size(), 1u);
  EXPECT_EQ(stores.plugin_byte_store.size(), 1u);
  EXPECT_EQ(stores.plugin_integer_store, (std::deque<std::intptr_t>{5, 8}));
}

TEST(PluginDescriptor, OnlyFifteenRecordsBecomeArguments) {
  std::string descriptor;
  for (int k = 1; k <= 17; ++k) {
    if (k > 1) descriptor += k_rec;
    // Record 16 is a text and record 17 an integer, so reading either past the cap would show in a
    // store: the text store would not be empty, or the integer store would hold more than 15.
    descriptor += record("", k == 16 ? k_text : k_int, k == 16 ? "extra" : std::to_string(k));
  }
  config::State stores;
  const PluginArguments a = parse_descriptor(descriptor, stores);
  for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k], k + 1);
  EXPECT_TRUE(stores.plugin_text_store.empty()) << "record 16 is not read at all";
  EXPECT_EQ(stores.plugin_integer_store.size(), 15u);
}

TEST(PluginDescriptor, StoredArgumentsKeepTheirAddressesWhileTheStoresGrow) {
  config::State stores;
  const PluginArguments first =
      parse_descriptor(record("", k_text, "a") + k_rec + record("", k_bytes, "xyz"), stores);
  // Adds 5000 texts and 5000 byte values of changing length to the same stores. A container that
  // moved its elements while growing would break the first addresses, above all for a text as
  // short as "a", which usually lives inside the string object itself.
  for (int i = 0; i < 5000; ++i) {
    parse_descriptor(record("", k_text, std::string(i % 40 + 1, 't')) + k_rec +
                         record("", k_bytes, std::string(i % 70 + 1, 'b')),
                     stores);
  }
  EXPECT_STREQ(reinterpret_cast<const char*>(first[0]), "a");
  EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(first[1]), "xyz", 3), 0);
  // The argument points into the stored element itself, so it stays valid only as long as that
  // element does.
  EXPECT_EQ(reinterpret_cast<const char*>(first[0]), stores.plugin_text_store.front().c_str());
}

TEST(PluginDescriptor, SplitBytesFollowsTheSplitRuleAndSeesMarkersAfterLeadBytes) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(split_bytes("", "|"), V{});
  EXPECT_EQ(split_bytes("a|b", "|"), (V{"a", "b"}));
  // An empty piece between two markers is kept, but the one after a final marker is dropped, so
  // three pieces come out, not four.
  EXPECT_EQ(split_bytes("a||b|", "|"), (V{"a", "", "b"}));
  // By the same rule a lone marker gives one empty piece, unlike empty input, which gives none.
  EXPECT_EQ(split_bytes("|", "|"), V{""});
  // Binary data: a byte that would start a double-byte character does not hide the marker.
  EXPECT_EQ(split_bytes("\xB0|x", "|"), (V{"\xB0", "x"}));
}

}  // namespace
}  // namespace jev::ui
