// A bounded reader over the bytes of a 7z header: single bytes, the format's variable-length
// numbers, fixed little-endian fields and bit vectors. Every read past the end throws
// DecodeError(damaged); the parsers catch it at their public entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace jev::archive {

class HeaderCursor {
 public:
  // `data` must outlive the cursor; `size` bytes are readable.
  HeaderCursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t remaining() const { return size_ - pos_; }
  std::size_t position() const { return pos_; }

  std::uint8_t read_byte();
  // The 7z number: the count of leading one bits of the first byte gives the count of extra
  // little-endian bytes; the first byte's remaining low bits are the value's high part.
  std::uint64_t read_number();
  // A number that must fit `limit` (inclusive), else the header is damaged.
  std::uint64_t read_number_max(std::uint64_t limit);
  std::uint32_t read_uint32();
  std::uint64_t read_uint64();
  // A pointer to the next `count` bytes, which the cursor then skips.
  const std::uint8_t* read_span(std::uint64_t count);
  void skip(std::uint64_t count) { read_span(count); }

  // `count` bits, most significant bit of each byte first.
  std::vector<bool> read_bits(std::uint64_t count);
  // An "all defined" byte followed, when it is 0, by a bit vector.
  std::vector<bool> read_defined_vector(std::uint64_t count);

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Throws DecodeError(damaged) with `what`.
[[noreturn]] void throw_damaged(const char* what);

}  // namespace jev::archive
