// The 7z number encoding and bit vectors of the header reader.
#include "archive/header_cursor.h"

#include <gtest/gtest.h>

#include "archive/coder.h"

namespace jev::archive {
namespace {

struct NumberCase {
  std::vector<std::uint8_t> bytes;
  std::uint64_t value;
};

// The first byte's bits after its length marker are the top of the value, and the bytes after it
// are little-endian: E1 02 03 04 has three extra bytes, 0x040302, with the low 1 of E1 placed
// above them.
TEST(HeaderCursor, ReadsVariableLengthNumbers) {
  const NumberCase cases[] = {
      {{0x00}, 0},
      {{0x7F}, 0x7F},
      {{0x80, 0x80}, 0x80},
      {{0xBF, 0xFF}, 0x3FFF},
      {{0xC0, 0x00, 0x40}, 0x4000},
      {{0xDF, 0xFF, 0xFF}, 0x1FFFFF},
      {{0xE1, 0x02, 0x03, 0x04}, 0x01040302},
      {{0xFE, 1, 2, 3, 4, 5, 6, 7}, 0x07060504030201},
      {{0xFF, 1, 2, 3, 4, 5, 6, 7, 8}, 0x0807060504030201},
  };
  for (const NumberCase& c : cases) {
    HeaderCursor cursor(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(cursor.read_number(), c.value);
    // A leftover byte would make the next header field start in the wrong place.
    EXPECT_EQ(cursor.remaining(), 0u);
  }
}

TEST(HeaderCursor, TruncatedNumberIsDamaged) {
  // 0xE0 opens with three one bits and so needs three more bytes, but only one follows.
  const std::uint8_t bytes[] = {0xE0, 0x01};
  HeaderCursor cursor(bytes, sizeof bytes);
  try {
    cursor.read_number();
    FAIL() << "expected an error";
  } catch (const DecodeError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::damaged);
  }
}

TEST(HeaderCursor, BitVectorsAreMostSignificantBitFirst) {
  const std::uint8_t bytes[] = {0xA0, 0x80};
  HeaderCursor cursor(bytes, sizeof bytes);
  EXPECT_EQ(cursor.read_bits(9), (std::vector<bool>{1, 0, 1, 0, 0, 0, 0, 0, 1}));
}

TEST(HeaderCursor, CountsBeyondTheBytesLeftAreRefusedBeforeAllocation) {
  const std::uint8_t bytes[] = {0x00, 0x01};
  HeaderCursor cursor(bytes, sizeof bytes);
  EXPECT_THROW(cursor.read_bits(1ull << 40), DecodeError);
  EXPECT_THROW(cursor.read_span(3), DecodeError);
  // The lone 0x01 flags every item as defined, so no bit vector follows whose length could
  // contradict the count; the count itself has to be refused.
  HeaderCursor all_defined(bytes + 1, 1);
  EXPECT_THROW(all_defined.read_defined_vector(1ull << 40), DecodeError);
}

TEST(HeaderBudget, RefusesTheChargeThatPassesItsLimitAndSaysWhy) {
  HeaderBudget budget(48u << 20);
  budget.charge(1000, 1000, "folders");
  try {
    // 2^20 records of 48 bytes equal the 48 MiB limit exactly, so it is the 1000000 bytes charged
    // before that push this over.
    budget.charge(1u << 20, 48, "files");
    FAIL() << "expected an error";
  } catch (const DecodeError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::damaged);
    EXPECT_STREQ(e.what(),
                 "1048576 files need more than the 48 MiB allowed for this archive's header");
  }
  // A refused charge is not added to the total.
  EXPECT_EQ(budget.used(), 1000000u);
  // A header may take a quarter of the budget; its records need the rest.
  EXPECT_NO_THROW(budget.charge_header(12u << 20, "encoded header"));
  EXPECT_THROW(budget.charge_header((12u << 20) + 1, "encoded header"), DecodeError);
}

TEST(HeaderBudget, GrowsWithTheArchiveBetweenAFloorAndACeiling) {
  EXPECT_EQ(header_budget_for(0), 48u << 20);
  EXPECT_EQ(header_budget_for(1u << 20), 48u << 20);
  EXPECT_EQ(header_budget_for(4u << 20), 128u << 20);
  // Cut to 32 bits, 2^40 would become 0 and get the floor instead of the ceiling.
  EXPECT_EQ(header_budget_for(std::uint64_t{1} << 40), 512u << 20);
  EXPECT_EQ(header_budget_for(UINT64_MAX), 512u << 20);
}

}  // namespace
}  // namespace jev::archive
