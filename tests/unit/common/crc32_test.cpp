// CRC-32 check values, whole and in pieces.
#include "common/crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace jev::common {
namespace {

// Compares CRC-32 results with known check values and makes sure that feeding data piece by piece
// gives the one-call value.
TEST(Crc32, KnownValues) {
  EXPECT_EQ(crc32(""), 0u);
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
  EXPECT_EQ(crc32(std::string(32, '\0')), 0x190A55ADu);
}

TEST(Crc32, PiecesGiveTheSameValue) {
  std::string data(10000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + 3);
  std::uint32_t crc = 0;
  // Starting from 0, each result is passed back in. 10000 bytes make 30 pieces of 333 and a last
  // one of 10.
  for (std::size_t pos = 0; pos < data.size(); pos += 333) {
    const std::size_t n = std::min<std::size_t>(333, data.size() - pos);
    crc = crc32_update(crc, data.data() + pos, n);
  }
  EXPECT_EQ(crc, crc32(data));
}

}  // namespace
}  // namespace jev::common
