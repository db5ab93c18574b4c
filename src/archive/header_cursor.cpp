// Primitive reads of 7z header bytes with bounds checks, and the header's memory budget.
#include "archive/header_cursor.h"

#include <algorithm>

#include "archive/coder.h"

namespace jev::archive {
namespace {

// Reads header bytes forward only, refusing damaged input before it can cause a bad access or a
// huge allocation. Bytes are reached through read_byte or read_span, which check the bytes left
// before they advance, so the position never passes the size and remaining() cannot wrap. A cursor
// from read_record views the same bytes and shares its parent's budget. Declared counts are
// compared with the bytes left, but memory is counted only when a caller charges the budget, which
// has to happen before it allocates.
constexpr std::uint64_t k_mib = 1u << 20;
constexpr std::uint64_t k_budget_floor = 48 * k_mib;
constexpr std::uint64_t k_budget_ceiling = 512 * k_mib;
constexpr std::uint64_t k_budget_per_byte = 32;

}  // namespace

void throw_damaged(const std::string& what) {
  throw DecodeError(ErrorKind::damaged, what);
}

// Only a count of exactly one loses the s: 1 and "folders" give "1 folder", while 0 gives "0
// folders".
std::string counted(std::uint64_t count, const std::string& plural) {
  std::string text = std::to_string(count) + " " + plural;
  if (count == 1 && text.back() == 's') text.pop_back();
  return text;
}

void throw_count_exceeds(std::uint64_t count, const char* what, std::uint64_t remaining) {
  throw_damaged("header declares " + counted(count, what) + " but only " +
                counted(remaining, "bytes") + (remaining == 1 ? " remains" : " remain"));
}

void throw_over_cap(const char* subject, std::uint64_t count, const char* what, std::uint64_t cap) {
  throw_damaged(std::string(subject) + " declares " + counted(count, what) + "; at most " +
                std::to_string(cap) + " are allowed");
}

void HeaderBudget::charge(std::uint64_t count, std::uint64_t item_bytes, const char* what) {
  const std::uint64_t left = limit_ - used_;
  // Dividing what is left avoids the overflow that count * item_bytes could have. With 48 MiB left
  // and 64-byte items, 786432 items pass and 786433 throw. A refused charge leaves used_
  // unchanged, so used_ never exceeds limit_ and the subtraction above cannot wrap.
  if (item_bytes != 0 && count > left / item_bytes) {
    throw_damaged(counted(count, what) + (count == 1 ? " needs" : " need") + " more than the " +
                  std::to_string(limit_ / k_mib) + " MiB allowed for this archive's header");
  }
  used_ += count * item_bytes;
}

void HeaderBudget::charge_header(std::uint64_t bytes, const char* what) {
  if (bytes > limit_ / 4) {
    throw_damaged(std::string(what) + " declares " + counted(bytes, "bytes") + "; at most " +
                  std::to_string(limit_ / 4 / k_mib) + " MiB are allowed for this archive");
  }
  charge(bytes, 1, "bytes of header");
}

std::uint64_t header_budget_for(std::uint64_t source_size) {
  // The size is compared before it is multiplied, so the product cannot overflow. A 1 MiB archive
  // scales to 32 MiB and is raised to 48; from 16 MiB upwards the result is 512 MiB.
  const std::uint64_t scaled = source_size > k_budget_ceiling / k_budget_per_byte
                                   ? k_budget_ceiling
                                   : source_size * k_budget_per_byte;
  return std::clamp(scaled, k_budget_floor, k_budget_ceiling);
}

std::uint8_t HeaderCursor::read_byte() {
  if (pos_ >= size_) throw_damaged("header ends early");
  return data_[pos_++];
}

// Each leading one bit adds a byte, and the first zero bit ends the count. For 0x81 0x02 the extra
// byte gives 2, then mask 0x40 finds a zero and the low bits 0x01 move up by 8, giving 0x102
// (258). A first byte of 0xFF has no zero bit, so the loop ends after eight extra bytes.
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

std::uint64_t HeaderCursor::read_count(const char* what, std::uint64_t min_bytes) {
  const std::uint64_t count = read_number();
  // Division keeps a huge count from overflowing; a min_bytes of zero turns the check off.
  if (min_bytes != 0 && count > remaining() / min_bytes) {
    throw_count_exceeds(count, what, remaining());
  }
  return count;
}

std::uint32_t HeaderCursor::read_uint32() {
  const std::uint8_t* p = read_span(4);
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t HeaderCursor::read_uint64() {
  // Two statements fix the order of the reads; inside one expression the compiler could evaluate
  // either half first.
  const std::uint64_t low = read_uint32();
  const std::uint64_t high = read_uint32();
  return low | high << 32;
}

const std::uint8_t* HeaderCursor::read_span(std::uint64_t count) {
  // The full 64-bit count is compared before it is narrowed, since size_t may have only 32 bits.
  if (count > remaining()) throw_damaged("header ends early");
  const std::uint8_t* p = data_ + pos_;
  pos_ += static_cast<std::size_t>(count);
  return p;
}

HeaderCursor HeaderCursor::read_record(std::uint64_t size, const char* what) {
  if (size > remaining()) {
    throw_damaged(std::string(what) + " record declares " + counted(size, "bytes") + " but only " +
                  counted(remaining(), "bytes") + (remaining() == 1 ? " remains" : " remain"));
  }
  return HeaderCursor(read_span(size), static_cast<std::size_t>(size), budget_);
}

std::vector<bool> HeaderCursor::read_bits(std::uint64_t count) {
  // Checked before the vector is allocated. Ten bits take two bytes, and the last six bits of the
  // second are ignored; zero bits consume nothing.
  if (count > static_cast<std::uint64_t>(remaining()) * 8) {
    throw_damaged("bit vector of " + counted(count, "bits") + " but only " +
                  counted(remaining(), "bytes") + (remaining() == 1 ? " remains" : " remain"));
  }
  std::vector<bool> bits(static_cast<std::size_t>(count));
  std::uint8_t byte = 0;
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (i % 8 == 0) byte = read_byte();
    bits[i] = (byte & (0x80u >> (i % 8))) != 0;
  }
  return bits;
}

std::vector<bool> HeaderCursor::read_defined_vector(std::uint64_t count, const char* what) {
  if (read_byte() == 0) return read_bits(count);
  // Every defined item is followed by its value, at least a byte each.
  if (count > remaining()) throw_count_exceeds(count, what, remaining());
  return std::vector<bool>(static_cast<std::size_t>(count), true);
}

}  // namespace jev::archive
