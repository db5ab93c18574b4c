// The BZip2 decoder's inner parts: the most-significant-bit-first bit input, and the decoding of
// one block (its Huffman tables, the symbols with their move-to-front and run coding, and the
// links of the inverse Burrows-Wheeler transform, which the stream then walks). Every count and
// index read from the data is checked before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace jev::archive {
class input_buffer;
}

namespace jev::archive::bzip2 {

// DecodeError(damaged) and DecodeError(unsupported), "BZip2: " and `what`.
[[noreturn]] void fail(const char* what);
[[noreturn]] void refuse(const char* what);

// Bits of the packed stream, first bit first. Past the end of the input the reader supplies
// zero bits so that a table look-up may see beyond the last code, but consuming any of them
// throws: a truncated stream never reads outside its buffers.
class bit_reader {
 public:
  explicit bit_reader(input_buffer& input) : input_(input) {}

  // Makes at least 57 bits visible (zeros past the end of the input).
  void refill();
  // The next `n` bits (1..32) without consuming them; needs refill first when fewer are left.
  std::uint32_t peek(unsigned n) const { return static_cast<std::uint32_t>(buffer_ >> (64 - n)); }
  unsigned visible() const { return count_; }
  void consume(unsigned n) {
    buffer_ <<= n;
    count_ -= n;
    if (count_ < padding_) fail("unexpected end of data");
  }
  std::uint32_t bits(unsigned n) {
    if (count_ < n) refill();
    const std::uint32_t value = peek(n);
    consume(n);
    return value;
  }
  bool bit() { return bits(1) != 0; }
  // Drops the bits up to the next byte of the input (streams start on a byte).
  void align() { consume((count_ - padding_) & 7); }
  // True when no bit of the input is left.
  bool at_end() {
    refill();
    return count_ == padding_;
  }

 private:
  input_buffer& input_;
  std::uint64_t buffer_ = 0;  // the visible bits, left-aligned
  unsigned count_ = 0;        // visible bits, padding included
  unsigned padding_ = 0;      // zero bits supplied past the end of the input
};

// Most move-to-front symbols: 256 bytes, the two run symbols less one, and the block end.
inline constexpr unsigned k_max_alphabet = 258;
inline constexpr unsigned k_max_code_length = 20;
inline constexpr unsigned k_fast_bits = 10;
inline constexpr unsigned k_max_groups = 6;
// Enough selectors for the largest block; 7-Zip and bzip2 1.0.8 read more and ignore the rest.
inline constexpr unsigned k_max_selectors = 18002;
inline constexpr std::size_t k_max_block = 900000;

// One canonical Huffman code: a table of the codes of at most k_fast_bits bits, and for the
// longer ones the first left-aligned code past each length.
struct huffman_code {
  std::uint16_t fast[1u << k_fast_bits];  // symbol | length << 9; 0 for longer codes
  std::uint32_t limit[k_max_code_length + 1];
  std::int32_t offset[k_max_code_length + 1];  // index in `sorted` minus the first code
  std::uint16_t sorted[k_max_alphabet];        // symbols by code length, then value

  // Builds the code from one length (1..20) per symbol; fails when it is over-subscribed.
  void build(const std::uint8_t* lengths, unsigned alphabet);
  // Decodes one symbol; needs at least 20 visible bits.
  unsigned decode(bit_reader& in) const {
    const unsigned entry = fast[in.peek(k_fast_bits)];
    if (entry != 0) {
      in.consume(entry >> 9);
      return entry & 0x1FF;
    }
    return decode_long(in);
  }
  unsigned decode_long(bit_reader& in) const;
};

// One block after its 48-bit magic. decode reads it whole; the bytes then come out of
// `links` in the order the stream walks them: entry = links[position], byte = entry & 0xFF,
// next position = entry >> 8, starting at `start`, `size` times.
class block_decoder {
 public:
  // The largest block this decoder takes (its stream's level x 100000, or less when the
  // output it may still produce is smaller). Allocates up to 4 bytes a symbol.
  void reserve(std::size_t max_block);
  void decode(bit_reader& in);

  std::uint32_t expected_crc = 0;
  std::uint32_t size = 0;
  std::uint32_t start = 0;
  const std::uint32_t* links() const { return links_.get(); }

 private:
  void read_symbol_map(bit_reader& in);
  void read_selectors(bit_reader& in);
  void read_codes(bit_reader& in);
  void decode_symbols(bit_reader& in);
  void link(std::uint32_t orig_ptr);

  std::size_t limit_ = 0;
  std::size_t allocated_ = 0;
  std::unique_ptr<std::uint32_t[]> links_;
  std::uint32_t counts_[256] = {};
  std::uint8_t symbol_bytes_[256] = {};  // byte of each symbol in use
  unsigned in_use_ = 0;
  unsigned groups_ = 0;
  unsigned selector_count_ = 0;
  std::uint8_t selectors_[k_max_selectors] = {};
  std::unique_ptr<huffman_code[]> codes_ = std::make_unique<huffman_code[]>(k_max_groups);
};

// Bytes of memory a decoder holds at most, for the extraction's budget.
std::uint64_t decoder_memory();

}  // namespace jev::archive::bzip2
