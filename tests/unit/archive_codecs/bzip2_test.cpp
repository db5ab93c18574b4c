// The BZip2 decoder: streams written by libbz2 at several levels and read in pieces of any size,
// streams back to back, and a small block written bit by bit here whose fields each test breaks
// in one way (every fault must end in DecodeError of the right kind, never a crash).
#include <bzlib.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "unit/archive_codecs/codec_test_support.h"

namespace jev::archive::test {
namespace {

const std::vector<std::uint8_t> k_bzip2{0x04, 0x02, 0x02};

bytes bz2_compress(const bytes& plain, int level) {
  unsigned size = static_cast<unsigned>(plain.size() + plain.size() / 100 + 600);
  bytes out(size);
  const int rc =
      BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                               const_cast<char*>(reinterpret_cast<const char*>(plain.data())),
                               static_cast<unsigned>(plain.size()), level, 0, 30);
  EXPECT_EQ(rc, BZ_OK);
  out.resize(size);
  return out;
}

bytes bz2_decode(const bytes& packed, std::uint64_t size, std::size_t chunk = 1 << 16) {
  return decode(k_bzip2, {}, packed, size, chunk);
}

ErrorKind failure_of(const std::function<void()>& run) {
  try {
    run();
  } catch (const DecodeError& e) {
    return e.kind();
  }
  return ErrorKind::none;
}

// Long runs of one byte (the run coding before the transform, and RUNA/RUNB after it), a
// block of a single byte value, and every byte value.
bytes runs_and_ranges(std::size_t size) {
  bytes out;
  std::uint32_t x = 1;
  while (out.size() < size) {
    x = x * 1103515245u + 12345u;
    const std::size_t len = (x >> 16) % 3 == 0 ? 1 + (x >> 8) % 700 : 1 + (x >> 20) % 6;
    out.insert(out.end(), len, static_cast<std::uint8_t>(x >> 24));
  }
  out.resize(size);
  return out;
}

TEST(BZip2, DecodesWhatLibbz2Writes) {
  struct Case {
    const char* name;
    bytes plain;
  };
  const Case cases[] = {
      {"text", text_like(700000, 1)},         {"random", random_bytes(250000, 2)},
      {"code", code_like(300000, 3)},         {"runs", runs_and_ranges(400000)},
      {"one byte value", bytes(123457, 'z')}, {"one byte", bytes(1, 7)},
      {"four equal bytes", bytes(4, 9)},
  };
  for (const Case& c : cases) {
    for (int level : {1, 5, 9}) {
      const bytes packed = bz2_compress(c.plain, level);
      EXPECT_EQ(bz2_decode(packed, c.plain.size()), c.plain) << c.name << " level " << level;
    }
  }
  // Reads of every size see the same bytes: across run counts and block ends.
  const bytes plain = runs_and_ranges(250000);
  const bytes packed = bz2_compress(plain, 1);
  for (std::size_t chunk : {1u, 3u, 4096u}) {
    EXPECT_EQ(bz2_decode(packed, plain.size(), chunk), plain) << chunk;
  }
}

TEST(BZip2, StreamsBackToBackAreOneOutput) {
  const bytes a = text_like(150000, 4);
  const bytes b = runs_and_ranges(90000);
  bytes packed = bz2_compress(a, 1);
  const bytes second = bz2_compress(b, 9);
  packed.insert(packed.end(), second.begin(), second.end());
  bytes plain = a;
  plain.insert(plain.end(), b.begin(), b.end());
  EXPECT_EQ(bz2_decode(packed, plain.size()), plain);
}

TEST(BZip2, DamagedStreamsFailWithoutReadingOutside) {
  const bytes plain = text_like(300000, 5);
  const bytes packed = bz2_compress(plain, 2);
  // Cut short anywhere.
  for (std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{20}, packed.size() / 2,
                           packed.size() - 5, packed.size() - 1}) {
    const bytes cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_NE(failure_of([&] { bz2_decode(cut, plain.size()); }), ErrorKind::none) << size;
  }
  // One bit flipped: an error, or the same bytes when the bit was padding.
  std::uint32_t x = 99;
  for (int i = 0; i < 300; ++i) {
    x = x * 1664525u + 1013904223u;
    bytes flipped = packed;
    flipped[x % flipped.size()] ^= static_cast<std::uint8_t>(1u << (x >> 29));
    try {
      EXPECT_EQ(bz2_decode(flipped, plain.size()), plain) << (x % flipped.size());
    } catch (const DecodeError&) {
    }
  }
  // An unpacked size that the stream does not have.
  EXPECT_EQ(failure_of([&] { bz2_decode(packed, plain.size() + 1); }), ErrorKind::damaged);
  EXPECT_EQ(failure_of([&] { bz2_decode(packed, plain.size() - 1); }), ErrorKind::damaged);
}

// Bits written first bit first.
class bit_writer {
 public:
  void put(std::uint64_t value, unsigned count) {
    for (unsigned i = count; i-- > 0;) put_bit((value >> i) & 1);
  }
  void put_bits(const std::string& bits) {
    for (char c : bits) put_bit(c == '1');
  }
  bytes finish() {
    while (used_ != 0) put_bit(false);
    return out_;
  }

 private:
  void put_bit(bool bit) {
    if (used_ == 0) out_.push_back(0);
    if (bit) out_.back() |= static_cast<std::uint8_t>(0x80 >> used_);
    used_ = (used_ + 1) & 7;
  }
  bytes out_;
  unsigned used_ = 0;
};

std::uint32_t bzip2_crc(const std::string& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= std::uint32_t{c} << 24;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return ~crc;
}

// A stream of one block holding "xxx": byte 'x' only, so RUNA RUNB (a run of 3) and the end
// symbol, coded with lengths 1, 2, 2 in each of two codes.
struct crafted_block {
  std::string header = "BZh9";
  std::uint64_t block_magic = 0x314159265359;
  std::uint32_t crc_change = 0;
  bool randomised = false;
  std::uint32_t orig_ptr = 0;
  unsigned groups = 2;
  unsigned selectors = 1;
  std::string selector_bits = "0";
  unsigned start_length = 1;
  std::string length_bits = "01000";  // 1 (0), then +1 (10) to 2 (0), then 2 (0)
  std::string symbol_bits = "0011";   // RUNA (0), RUNA (0), end (11)
  std::uint32_t stream_crc_change = 0;

  bytes write() const {
    bit_writer w;
    for (char c : header) w.put(static_cast<std::uint8_t>(c), 8);
    const std::uint32_t crc = bzip2_crc("xxx");
    w.put(block_magic, 48);
    w.put(crc ^ crc_change, 32);
    w.put(randomised ? 1 : 0, 1);
    w.put(orig_ptr, 24);
    w.put(0x8000 >> ('x' / 16), 16);
    w.put(0x8000 >> ('x' % 16), 16);
    w.put(groups, 3);
    w.put(selectors, 15);
    w.put_bits(selector_bits);
    for (unsigned g = 0; g < std::min(groups, 6u); ++g) {
      w.put(start_length, 5);
      w.put_bits(length_bits);
    }
    w.put_bits(symbol_bits);
    w.put(0x177245385090, 48);
    w.put(crc ^ stream_crc_change, 32);  // one block: the stream CRC is the block's
    return w.finish();
  }
};

TEST(BZip2, CraftedBlockFaults) {
  const bytes good = crafted_block{}.write();
  EXPECT_EQ(bz2_decode(good, 3), bytes(3, 'x'));
  bytes twice = good;
  twice.insert(twice.end(), good.begin(), good.end());
  EXPECT_EQ(bz2_decode(twice, 6), bytes(6, 'x'));

  struct Case {
    const char* name;
    std::function<void(crafted_block&)> change;
    ErrorKind kind;
  };
  const Case cases[] = {
      {"level 0", [](crafted_block& b) { b.header = "BZh0"; }, ErrorKind::damaged},
      {"not bzip2", [](crafted_block& b) { b.header = "BZ0h"; }, ErrorKind::damaged},
      {"block magic", [](crafted_block& b) { b.block_magic ^= 1; }, ErrorKind::damaged},
      {"randomised", [](crafted_block& b) { b.randomised = true; }, ErrorKind::unsupported},
      {"origin past the block", [](crafted_block& b) { b.orig_ptr = 3; }, ErrorKind::damaged},
      {"one code", [](crafted_block& b) { b.groups = 1; }, ErrorKind::damaged},
      {"seven codes", [](crafted_block& b) { b.groups = 7; }, ErrorKind::damaged},
      {"no selector", [](crafted_block& b) { b.selectors = 0; }, ErrorKind::damaged},
      {"selector past the codes", [](crafted_block& b) { b.selector_bits = "110"; },
       ErrorKind::damaged},
      {"length 0", [](crafted_block& b) { b.start_length = 0; }, ErrorKind::damaged},
      {"length 21",
       [](crafted_block& b) {
         b.start_length = 20;
         b.length_bits =
             "100"
             "0"
             "0";
       },
       ErrorKind::damaged},
      {"over-subscribed code", [](crafted_block& b) { b.length_bits = "000"; }, ErrorKind::damaged},
      {"code not in an incomplete code",
       [](crafted_block& b) {
         b.start_length = 2;
         b.length_bits = "000";
         b.symbol_bits = "11";
       },
       ErrorKind::damaged},
      {"run larger than the output",
       [](crafted_block& b) {
         b.symbol_bits =
             "1010101010"
             "11";
       },
       ErrorKind::damaged},
      {"no end symbol", [](crafted_block& b) { b.symbol_bits = "010"; }, ErrorKind::damaged},
      {"block CRC", [](crafted_block& b) { b.crc_change = 4; }, ErrorKind::crc_mismatch},
      {"stream CRC", [](crafted_block& b) { b.stream_crc_change = 1; }, ErrorKind::crc_mismatch},
  };
  for (const Case& c : cases) {
    crafted_block block;
    c.change(block);
    const bytes packed = block.write();
    EXPECT_EQ(failure_of([&] { bz2_decode(packed, 3); }), c.kind) << c.name;
  }
  for (std::size_t size = 0; size < good.size(); ++size) {
    const bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(failure_of([&] { bz2_decode(cut, 3); }), ErrorKind::damaged) << size;
  }
  // An empty stream ends an output of nothing and fails one of some bytes.
  bit_writer empty;
  empty.put_bits("01000010010110100110100000111001");  // "BZh9"
  empty.put(0x177245385090, 48);
  empty.put(0, 32);
  const bytes nothing = empty.finish();
  EXPECT_EQ(bz2_decode(nothing, 0), bytes{});
  EXPECT_EQ(failure_of([&] { bz2_decode(nothing, 1); }), ErrorKind::damaged);
}

TEST(BZip2, MemoryCoversTheLargestBlock) {
  EXPECT_TRUE(is_supported_method(k_bzip2));
  EXPECT_GE(decoder_memory({k_bzip2, {}}), 900000u * 4);
  EXPECT_LT(decoder_memory({k_bzip2, {}}), 8u << 20);
}

}  // namespace
}  // namespace jev::archive::test
