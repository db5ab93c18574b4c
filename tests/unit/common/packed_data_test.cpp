// Packed data: signature, little-endian length L, zlib stream inflated into 2 * L bytes.
#include "common/packed_data.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>

namespace jev::common {
namespace {

// Checks packing and unpacking of a compressed block whose header length sets the size of the
// output buffer. zlib_stream() makes a valid stream and packed() puts a header with a freely
// chosen length in front of it, so a good stream can be paired with a wrong length. Unpacking
// reports each failure as an empty string.
std::string zlib_stream(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
           static_cast<uLong>(data.size()));
  // compress() has replaced size with the number of bytes written; without this cut the stream
  // would end in leftover zero bytes from the worst-case buffer.
  out.resize(size);
  return out;
}

std::string packed(std::uint32_t length, const std::string& stream) {
  std::string out = "\x0D\x0F\x3E\x03";
  // Low byte first: 500 is 0x1F4 and becomes F4 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  return out + stream;
}

TEST(PackedData, RoundTrip) {
  for (const std::string& data : {std::string("x"), std::string(100000, 'a'),
                                  std::string("[reg]\r\n\xD6\xD0\xCE\xC4=1\r\n")}) {
    const std::string p = pack_data(data);
    ASSERT_EQ(p.substr(0, 4), "\x0D\x0F\x3E\x03");
    EXPECT_EQ(unpack_data(p), data);
  }
}

TEST(PackedData, BufferIsTwiceTheStoredLength) {
  const std::string data(1000, 'z');
  // The stored length does not have to be right: anything up to 2 * L fits.
  EXPECT_EQ(unpack_data(packed(500, zlib_stream(data))), data);
  // 2 * 499 = 998 bytes cannot hold the 1000 that come out, while 500 fits exactly. The result is
  // empty, not a shortened text.
  EXPECT_EQ(unpack_data(packed(499, zlib_stream(data))), "");
  EXPECT_EQ(unpack_data(packed(1, zlib_stream("ab"))), "ab");
  EXPECT_EQ(unpack_data(packed(1, zlib_stream("abc"))), "");
}

struct MalformedCase {
  const char* what;
  std::string input;
};

TEST(PackedData, MalformedInputGivesEmpty) {
  const std::string good = zlib_stream("hello");
  // A zlib stream ends in a four-byte checksum, so dropping three bytes leaves the compressed data
  // whole but the stream unfinished.
  std::string truncated = good.substr(0, good.size() - 3);
  std::string damaged = good;
  // XOR with a nonzero value is sure to change the byte.
  damaged[good.size() / 2] ^= 0x55;
  const MalformedCase cases[] = {
      {"shorter than the header", "\x0D\x0F\x3E\x03\x05\x00\x00"},
      {"other signature", "\x0D\x0F\x3E\x04\x05\x00\x00\x00" + good},
      {"length zero", packed(0, good)},
      // 2 * 0x40000000 = 0x80000000, negative as a signed 32-bit number.
      {"double negative", packed(0x40000000, good)},
      {"double wraps to zero", packed(0x80000000, good)},
      {"double wraps negative", packed(0xFFFFFFFF, good)},
      {"no stream", packed(5, "")},
      {"truncated stream", packed(5, truncated)},
      {"damaged stream", packed(5, damaged)},
      {"not zlib", packed(5, "plain text here")},
  };
  for (const auto& c : cases) EXPECT_EQ(unpack_data(c.input), "") << c.what;
}

// The double is 0x7FFFFFFE, the largest even signed 32-bit number; one more in the length gives
// the negative case above.
TEST(PackedData, LargestPositiveDoubleIsAccepted) {
  // 2 * 0x3FFFFFFF is still positive: the stream unpacks without reserving that much.
  EXPECT_EQ(unpack_data(packed(0x3FFFFFFF, zlib_stream("small"))), "small");
}

}  // namespace
}  // namespace jev::common
