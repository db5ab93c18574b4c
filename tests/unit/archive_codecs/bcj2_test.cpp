// BCJ2: streams made by a small encoder of this test (the documented layout: main stream,
// big-endian absolute call and jump targets, a range-coded bit per opcode), decoded back.
#include <gtest/gtest.h>

#include <random>

#include "unit/archive_codecs/codec_test_support.h"

namespace jev::archive::test {
namespace {

// The LZMA-style binary range encoder, enough for the BCJ2 selector bits.
class bit_encoder {
 public:
  void encode(std::uint16_t& prob, bool bit) {
    // The probability is that of a zero bit, in units of 1/2048. At 1024 the full range gives a
    // bound of 0x7FFFFC00; a zero then moves the probability to 1056, a one to 992.
    const std::uint32_t bound = (range_ >> 11) * prob;
    if (!bit) {
      range_ = bound;
      prob = static_cast<std::uint16_t>(prob + ((2048 - prob) >> 5));
    } else {
      low_ += bound;
      range_ -= bound;
      prob = static_cast<std::uint16_t>(prob - (prob >> 5));
    }
    // Keeps at least 24 bits of range, so the 11-bit shift above leaves enough precision for a
    // non-zero bound.
    while (range_ < (1u << 24)) {
      range_ <<= 8;
      shift_low();
    }
  }
  bytes finish() {
    // Five shifts push out the cached byte and the four bytes still in low_. With no bits encoded
    // the result is five zero bytes.
    for (int i = 0; i < 5; ++i) shift_low();
    return out_;
  }

 private:
  // A later addition can still carry into bytes already shifted out of low_, so the last one is
  // held in cache_ and any 0xFF bytes after it are merely counted. A carry then ripples through
  // them: a cached 0x12 and two pending 0xFF come out as 13 00 00.
  void shift_low() {
    if (low_ < 0xFF000000u || low_ >= (std::uint64_t{1} << 32)) {
      const std::uint8_t carry = static_cast<std::uint8_t>(low_ >> 32);
      std::uint8_t byte = cache_;
      do {
        out_.push_back(static_cast<std::uint8_t>(byte + carry));
        byte = 0xFF;
      } while (--cache_size_ != 0);
      cache_ = static_cast<std::uint8_t>(low_ >> 24);
    }
    ++cache_size_;
    low_ = (low_ & 0x00FFFFFFu) << 8;
  }

  // 64 bits wide so that the carry shows up in bit 32.
  std::uint64_t low_ = 0;
  std::uint32_t range_ = 0xFFFFFFFFu;
  std::uint8_t cache_ = 0;
  // Starts at 1 because the initial zero in cache_ counts as a pending byte; it becomes the
  // leading zero of the stream.
  std::uint64_t cache_size_ = 1;
  bytes out_;
};

struct bcj2_streams {
  bytes main, call, jump, rc;
};

// Converts opcodes followed by four bytes about two times in three.
bcj2_streams bcj2_encode(const bytes& in, std::uint32_t seed) {
  std::mt19937 rng(seed);
  bcj2_streams s;
  bit_encoder rc;
  // Slots 0 to 255 serve 0xE8, chosen by the byte before it; 256 serves 0xE9 and 257 the two-byte
  // 0F 8x jumps. All start at even odds, and the decoder must do the same.
  std::vector<std::uint16_t> probs(258, 1024);
  std::uint8_t prev = 0;
  std::size_t i = 0;
  while (i < in.size()) {
    const std::uint8_t b = in[i++];
    s.main.push_back(b);
    // The mask accepts both 0xE8 and 0xE9, so calls count as jumps here.
    const bool jump = (b & 0xFE) == 0xE8 || (prev == 0x0F && (b & 0xF0) == 0x80);
    if (!jump) {
      prev = b;
      continue;
    }
    // An opcode in the very last position gets no selector bit.
    if (i == in.size()) break;
    std::uint16_t& prob = b == 0xE8 ? probs[prev] : probs[b == 0xE9 ? 256 : 257];
    // With one to three bytes left a zero bit is still coded, because the decoder expects one
    // there. The random draw is then skipped.
    const bool convert = i + 4 <= in.size() && rng() % 3 != 0;
    rc.encode(prob, convert);
    // Without conversion the next four bytes stay in the main stream and are themselves scanned
    // for opcodes.
    if (!convert) {
      prev = b;
      continue;
    }
    const std::uint32_t rel = std::uint32_t{in[i]} | (std::uint32_t{in[i + 1]} << 8) |
                              (std::uint32_t{in[i + 2]} << 16) | (std::uint32_t{in[i + 3]} << 24);
    // i already stands behind the opcode, so i + 4 is the offset of the next instruction. An 0xE8
    // at offset 0 with operand 10 gives 15; sums wrap at 32 bits.
    const std::uint32_t abs = rel + static_cast<std::uint32_t>(i + 4);
    bytes& target = b == 0xE8 ? s.call : s.jump;
    for (int k = 3; k >= 0; --k) target.push_back(static_cast<std::uint8_t>(abs >> (8 * k)));
    // The operand's last byte in its original relative form, not the absolute one, is the context
    // for what follows.
    prev = in[i + 3];
    i += 4;
  }
  s.rc = rc.finish();
  return s;
}

bytes decode_bcj2(const bcj2_streams& s, std::uint64_t size, std::size_t chunk = 1 << 16) {
  // Four inputs, one output; the decoder takes them in the order main, call, jump, selector bits.
  // The selector stream hands out one byte per read, which tests refilling.
  CoderSpec spec{method::bcj2, {}, 4, 1};
  std::vector<std::unique_ptr<InStream>> inputs;
  inputs.push_back(stream_of(s.main, 1000));
  inputs.push_back(stream_of(s.call));
  inputs.push_back(stream_of(s.jump));
  inputs.push_back(stream_of(s.rc, 1));
  auto decoder = make_decoder(spec, std::move(inputs), size, {});
  return read_all(*decoder, chunk);
}

TEST(Bcj2, DecodesWhatTheEncoderSplit) {
  for (std::size_t size : {0, 1, 5, 1000, 300000}) {
    const bytes input = code_like(size, 5);
    const bcj2_streams s = bcj2_encode(input, 9);
    // Makes sure the larger input really exercises conversion, since a round trip would also
    // succeed if nothing were converted.
    if (size > 1000) {
      EXPECT_GT(s.call.size(), 1000u);
    }
    // Reads of three bytes are shorter than a four-byte target, so targets get split between
    // reads.
    for (std::size_t chunk : {std::size_t{1} << 16, std::size_t{3}}) {
      EXPECT_EQ(decode_bcj2(s, input.size(), chunk), input) << size << "/" << chunk;
    }
  }
}

TEST(Bcj2, OpcodeAtTheEndAndRandomData) {
  bytes input = random_bytes(100000, 3);
  // Drives the encoder through its case of an opcode without any operand.
  input.back() = 0xE8;
  EXPECT_EQ(decode_bcj2(bcj2_encode(input, 1), input.size()), input);
}

TEST(Bcj2, MissingOrDamagedStreamsAreErrors) {
  const bytes input = code_like(50000, 6);
  const bcj2_streams good = bcj2_encode(input, 2);
  // Each case starts again from the good streams, so only one of them is damaged at a time.
  bcj2_streams s = good;
  s.call.resize(s.call.size() / 2);
  EXPECT_THROW(decode_bcj2(s, input.size()), DecodeError);
  s = good;
  s.main.resize(s.main.size() - 10);
  EXPECT_THROW(decode_bcj2(s, input.size()), DecodeError);
  s = good;
  // Three bytes are fewer than the five that even an empty selector stream has.
  s.rc.resize(3);
  EXPECT_THROW(decode_bcj2(s, input.size()), DecodeError);
  s = good;
  s.rc[0] = 1;  // a range coder never starts with a non-zero byte
  EXPECT_THROW(decode_bcj2(s, input.size()), DecodeError);
  // A flipped selector bit may go unnoticed, as no checksum is involved. Output of the full size
  // is therefore accepted, and otherwise the error must be of the damaged kind.
  for (std::size_t i = 0; i < good.rc.size(); i += 11) {
    s = good;
    s.rc[i] ^= 0x20;
    try {
      EXPECT_EQ(decode_bcj2(s, input.size()).size(), input.size());
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::damaged);
    }
  }
}

}  // namespace
}  // namespace jev::archive::test
