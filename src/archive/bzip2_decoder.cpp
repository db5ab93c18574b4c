// The BZip2 coder: one or more bzip2 streams back to back (multithreaded encoders may write
// several into one folder). A stream is "BZh" and the level '1'..'9' (blocks of at most
// level x 100000 bytes), then blocks, each after the 48-bit magic 0x314159265359, and the end:
// the magic 0x177245385090, the stream CRC (each block CRC folded in as crc = rotl(crc, 1) ^
// block), and padding to a byte. A block's bytes, walked out of its inverse transform, are run
// coded: after four equal bytes the next one is a count of further copies.
#include <algorithm>
#include <cstring>
#include <string>

#include "archive/bzip2_block.h"
#include "archive/decoders.h"
#include "archive/input_buffer.h"

namespace jev::archive {
namespace {

constexpr std::uint64_t k_block_magic = 0x314159265359;
constexpr std::uint64_t k_end_magic = 0x177245385090;

[[noreturn]] void fail_as(ErrorKind kind, const char* what) {
  throw DecodeError(kind, std::string("BZip2: ") + what);
}

class bzip2_stream final : public InStream {
 public:
  bzip2_stream(std::unique_ptr<InStream> input, std::uint64_t unpack_size)
      : input_(std::move(input), 1 << 16, 0), in_(input_), remaining_(unpack_size) {
    // bzip2's CRC-32 runs most significant bit first (polynomial 0x04C11DB7), unlike zlib's.
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i << 24;
      for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
      crc_table_[i] = c;
    }
  }

  std::size_t read(std::uint8_t* out, std::size_t count) override {
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, remaining_));
    std::size_t done = 0;
    while (done < count) {
      if (!in_block_ && !next_block()) bzip2::fail("stream ends before its unpacked size");
      done += emit(out + done, count - done);
    }
    remaining_ -= done;
    if (remaining_ == 0 && done > 0) finish();
    return done;
  }

 private:
  std::uint64_t bits48() {
    const std::uint64_t high = in_.bits(24);
    return (high << 24) | in_.bits(24);
  }

  // Reads up to the next block; false when the input ends between streams.
  bool next_block() {
    for (;;) {
      if (!in_stream_ && !start_stream()) return false;
      const std::uint64_t magic = bits48();
      if (magic == k_block_magic) {
        start_block();
        return true;
      }
      if (magic != k_end_magic) bzip2::fail("invalid block magic");
      end_stream();
    }
  }

  bool start_stream() {
    if (in_.at_end()) return false;
    if (in_.bits(8) != 'B' || in_.bits(8) != 'Z' || in_.bits(8) != 'h') {
      bzip2::fail("invalid stream header");
    }
    const std::uint32_t level = in_.bits(8);
    if (level < '1' || level > '9') bzip2::fail("invalid block size");
    // A block of n symbols writes at least 4n/5 bytes: no larger one fits in the output left.
    const std::uint64_t useful = remaining_ + remaining_ / 4 + 8;
    block_.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>((level - '0') * std::uint64_t{100000}, useful)));
    in_stream_ = true;
    stream_crc_ = 0;
    return true;
  }

  void end_stream() {
    if (in_.bits(32) != stream_crc_) fail_as(ErrorKind::crc_mismatch, "stream CRC mismatch");
    in_.align();
    in_stream_ = false;
  }

  void start_block() {
    block_.decode(in_);
    position_ = block_.start;
    left_ = block_.size;
    crc_ = 0xFFFFFFFFu;
    last_ = -1;
    same_ = 0;
    repeat_ = 0;
    in_block_ = true;
  }

  // Writes the block's next bytes (at most `room`); checks its CRC once they are all out.
  std::size_t emit(std::uint8_t* out, std::size_t room) {
    const std::uint32_t* const links = block_.links();
    std::size_t n = 0;
    while (n < room) {
      if (repeat_ > 0) {
        const std::size_t k = std::min<std::size_t>(repeat_, room - n);
        std::memset(out + n, last_, k);
        n += k;
        repeat_ -= static_cast<unsigned>(k);
        continue;
      }
      if (left_ == 0) break;
      const std::uint32_t entry = links[position_];
      position_ = entry >> 8;
      --left_;
      const int byte = static_cast<int>(entry & 0xFF);
      if (same_ == 4) {
        repeat_ = static_cast<unsigned>(byte);
        same_ = 0;
        continue;
      }
      same_ = byte == last_ ? same_ + 1 : 1;
      last_ = byte;
      out[n++] = static_cast<std::uint8_t>(byte);
    }
    update_crc(out, n);
    if (left_ == 0 && repeat_ == 0) end_block();
    return n;
  }

  void update_crc(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = crc_;
    for (std::size_t i = 0; i < size; ++i) crc = (crc << 8) ^ crc_table_[(crc >> 24) ^ data[i]];
    crc_ = crc;
  }

  void end_block() {
    if (!in_block_) return;
    const std::uint32_t crc = ~crc_;
    if (crc != block_.expected_crc) fail_as(ErrorKind::crc_mismatch, "block CRC mismatch");
    stream_crc_ = ((stream_crc_ << 1) | (stream_crc_ >> 31)) ^ crc;
    in_block_ = false;
  }

  // The output is complete: its last block must end here and its stream with it.
  void finish() {
    // Only a count of no further copies may be left of the block.
    std::uint8_t extra;
    if (in_block_ && emit(&extra, 1) != 0) bzip2::fail("more data than the unpacked size");
    if (bits48() != k_end_magic) bzip2::fail("more data than the unpacked size");
    end_stream();
  }

  input_buffer input_;
  bzip2::bit_reader in_;
  bzip2::block_decoder block_;
  std::uint32_t crc_table_[256];
  std::uint64_t remaining_;
  bool in_stream_ = false;
  bool in_block_ = false;
  std::uint32_t stream_crc_ = 0;
  // The block being written out.
  std::uint32_t position_ = 0;
  std::uint32_t left_ = 0;
  std::uint32_t crc_ = 0;
  int last_ = -1;        // the previous byte, -1 at the start of the block
  unsigned same_ = 0;    // how many times in a row it came
  unsigned repeat_ = 0;  // copies of it still to write
};

}  // namespace

namespace bzip2 {

void fail(const char* what) {
  fail_as(ErrorKind::damaged, what);
}

void refuse(const char* what) {
  fail_as(ErrorKind::unsupported, what);
}

void bit_reader::refill() {
  if (count_ > 56) return;
  if (input_.available() < 8) input_.fill(8);
  if (input_.available() >= 8) {
    const std::uint8_t* p = input_.data();
    std::uint64_t word = 0;
    for (int i = 0; i < 8; ++i) word = (word << 8) | p[i];
    const unsigned bytes = (64 - count_) >> 3;
    buffer_ |= (word >> (64 - 8 * bytes)) << (64 - 8 * bytes - count_);
    count_ += 8 * bytes;
    input_.skip(bytes);
    return;
  }
  while (count_ <= 56) {
    if (input_.available() > 0) {
      buffer_ |= std::uint64_t{*input_.data()} << (56 - count_);
      input_.skip(1);
    } else {
      padding_ += 8;
    }
    count_ += 8;
  }
}

}  // namespace bzip2

std::unique_ptr<InStream> make_bzip2_decoder(std::unique_ptr<InStream> input,
                                             std::uint64_t unpack_size) {
  return std::make_unique<bzip2_stream>(std::move(input), unpack_size);
}

std::uint64_t bzip2_decoder_memory() {
  return bzip2::decoder_memory();
}

}  // namespace jev::archive
