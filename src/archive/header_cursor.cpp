// Primitive reads of 7z header bytes with bounds checks.
#include "archive/header_cursor.h"

#include "archive/coder.h"

namespace jev::archive {

void throw_damaged(const char* what) {
  throw DecodeError(ErrorKind::damaged, what);
}

std::uint8_t HeaderCursor::read_byte() {
  if (pos_ >= size_) throw_damaged("header ends early");
  return data_[pos_++];
}

std::uint64_t HeaderCursor::read_number() {
  const std::uint8_t first = read_byte();
  std::uint8_t mask = 0x80;
  std::uint64_t value = 0;
  for (int extra = 0; extra < 8; ++extra) {
    if ((first & mask) == 0) {
      const std::uint64_t high = first & (mask - 1u);
      return value | (high << (8 * extra));
    }
    value |= static_cast<std::uint64_t>(read_byte()) << (8 * extra);
    mask >>= 1;
  }
  return value;
}

std::uint64_t HeaderCursor::read_number_max(std::uint64_t limit) {
  const std::uint64_t value = read_number();
  if (value > limit) throw_damaged("number out of range");
  return value;
}

std::uint32_t HeaderCursor::read_uint32() {
  const std::uint8_t* p = read_span(4);
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t HeaderCursor::read_uint64() {
  const std::uint64_t low = read_uint32();
  const std::uint64_t high = read_uint32();
  return low | high << 32;
}

const std::uint8_t* HeaderCursor::read_span(std::uint64_t count) {
  if (count > remaining()) throw_damaged("header ends early");
  const std::uint8_t* p = data_ + pos_;
  pos_ += static_cast<std::size_t>(count);
  return p;
}

std::vector<bool> HeaderCursor::read_bits(std::uint64_t count) {
  if (count > static_cast<std::uint64_t>(remaining()) * 8) throw_damaged("bit vector too long");
  std::vector<bool> bits(static_cast<std::size_t>(count));
  std::uint8_t byte = 0;
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (i % 8 == 0) byte = read_byte();
    bits[i] = (byte & (0x80u >> (i % 8))) != 0;
  }
  return bits;
}

std::vector<bool> HeaderCursor::read_defined_vector(std::uint64_t count) {
  if (read_byte() == 0) return read_bits(count);
  if (count > static_cast<std::uint64_t>(size_) * 8 + 64) throw_damaged("count too large");
  return std::vector<bool>(static_cast<std::size_t>(count), true);
}

}  // namespace jev::archive
