// Keyed records: key, 0x01, value, key, "end".
#include "common/keyed_record.h"

#include <gtest/gtest.h>

namespace jev::common {
namespace {

// Composes buffers from record() and checks that values can be found, that empty values are stored
// as a placeholder, and that edits leave the surrounding text alone. A value sits between an
// opening frame, the key and 0x01, and a closing one, the key again and "end". Because the tests
// share record(), a change to the framing has to be made there.
std::string record(const std::string& key, const std::string& value) {
  return key + "\x01" + value + key + "end";
}

TEST(KeyedRecord, GetFindsTheValueAfterOtherContent) {
  const std::string buffer = "[sec]\r\nk=v\r\n" + record("A", "one") + record("B", "two");
  EXPECT_EQ(get_record(buffer, "A"), "one");
  EXPECT_EQ(get_record(buffer, "B"), "two");
  EXPECT_EQ(get_record(buffer, "C"), "");
}

TEST(KeyedRecord, GetNeedsBothFrames) {
  EXPECT_EQ(get_record("A\x01value", "A"), "");
  // The closing frame alone is not enough either, because nothing marks where the value begins.
  EXPECT_EQ(get_record("valueAend", "A"), "");
  // The closing frame is looked for only after the opening one.
  EXPECT_EQ(get_record("Aend A\x01x", "A"), "");
  // Binary values pass through untouched.
  const std::string binary("\x00\xFF\x01\x02", 4);
  // The value itself holds 0x00 and 0x01, so the lookup must neither stop at a zero byte nor take
  // a second 0x01 for a frame.
  EXPECT_EQ(get_record(record("K", binary), "K"), binary);
}

TEST(KeyedRecord, PlaceholderReadsAsEmptyWhenAsked) {
  const std::string buffer = record("R", "\x01\x02\x03");
  EXPECT_EQ(get_record(buffer, "R"), "\x01\x02\x03");
  EXPECT_EQ(get_record_value(buffer, "R"), "");
  // Only a value that is exactly the three bytes counts as the placeholder; one more byte and it
  // is returned whole.
  EXPECT_EQ(placeholder_to_empty("\x01\x02\x03x"), "\x01\x02\x03x");
}

TEST(KeyedRecord, SetReplacesInPlaceOrAppends) {
  std::string buffer = "head" + record("A", "old") + "tail";
  set_record(buffer, "A", "new value");
  EXPECT_EQ(buffer, "head" + record("A", "new value") + "tail");

  set_record(buffer, "B", "b");
  EXPECT_EQ(buffer, "head" + record("A", "new value") + "tail" + record("B", "b"));

  // An empty value is stored as the three placeholder bytes, so get_record and get_record_value
  // give different answers for it.
  set_record(buffer, "B", "");
  EXPECT_EQ(get_record(buffer, "B"), "\x01\x02\x03");
  EXPECT_EQ(get_record_value(buffer, "B"), "");

  std::string empty;
  set_record(empty, "K", "v");
  EXPECT_EQ(empty, record("K", "v"));
}

}  // namespace
}  // namespace jev::common
