// A bounded reader over the bytes of a 7z header: single bytes, the format's variable-length
// numbers, fixed little-endian fields and bit vectors. Every read past the end throws
// DecodeError(damaged); the parsers catch it at their public entry. A cursor may carry the
// memory budget of the header it reads, which the parsers charge before they allocate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace jev::archive {

// Memory that reading one archive's header may take: the header's bytes (plain and decoded)
// and the parsed records. Each count is charged before its items are allocated; a charge past
// the limit refuses the header.
class HeaderBudget {
 public:
  explicit HeaderBudget(std::uint64_t limit) : limit_(limit) {}

  // Adds `count` items of about `item_bytes` each. Throws DecodeError(damaged) past the limit,
  // with a message like "8388608 folders need more than the 48 MiB allowed for this header".
  void charge(std::uint64_t count, std::uint64_t item_bytes, const char* what);
  // Charges the bytes of a header, plain or decoded. A header may take at most a quarter of
  // the limit, since its parsed records need several times its size; past that, throws
  // DecodeError(damaged): "<what> declares N bytes; at most 12 MiB are allowed ...".
  void charge_header(std::uint64_t bytes, const char* what);
  std::uint64_t used() const { return used_; }
  std::uint64_t limit() const { return limit_; }

 private:
  std::uint64_t limit_;
  std::uint64_t used_ = 0;
};

// The budget of an archive held in `source_size` bytes. A header's memory grows with its entry
// count, and every real entry costs the archive some bytes (a name, a CRC, a size), so the
// budget grows with the archive: 32 bytes per archive byte, at least 48 MiB (about 150,000
// entries, whatever the archive's size) and at most 512 MiB (the 32-bit build's address space
// also holds the dictionaries).
std::uint64_t header_budget_for(std::uint64_t source_size);

class HeaderCursor {
 public:
  // `data` must outlive the cursor; `size` bytes are readable. `budget`, when given, must
  // outlive the cursor; without one, charges are not counted.
  HeaderCursor(const std::uint8_t* data, std::size_t size, HeaderBudget* budget = nullptr)
      : data_(data), size_(size), budget_(budget) {}

  std::size_t remaining() const { return size_ - pos_; }
  std::size_t position() const { return pos_; }

  std::uint8_t read_byte();
  // The 7z number: the count of leading one bits of the first byte gives the count of extra
  // little-endian bytes; the first byte's remaining low bits are the value's high part.
  std::uint64_t read_number();
  // A number that must fit `limit` (inclusive), else the header is damaged.
  std::uint64_t read_number_max(std::uint64_t limit);
  // A count of items that each take at least `min_bytes` of the header still to come; a count
  // the remaining bytes cannot hold is damage ("header declares 8388608 folders but only 12
  // bytes remain").
  std::uint64_t read_count(const char* what, std::uint64_t min_bytes = 1);
  std::uint32_t read_uint32();
  std::uint64_t read_uint64();
  // A pointer to the next `count` bytes, which the cursor then skips.
  const std::uint8_t* read_span(std::uint64_t count);
  void skip(std::uint64_t count) { read_span(count); }
  // A cursor over the next `size` bytes (a record's body), sharing this cursor's budget; this
  // cursor skips them. `what` names the record in the message when it does not fit.
  HeaderCursor read_record(std::uint64_t size, const char* what);

  // `count` bits, most significant bit of each byte first.
  std::vector<bool> read_bits(std::uint64_t count);
  // An "all defined" byte followed, when it is 0, by a bit vector. Every defined item has a
  // value of at least a byte after the vector: more `what` than bytes left is damage.
  std::vector<bool> read_defined_vector(std::uint64_t count, const char* what = "items");

  // Charges the budget (when there is one); see HeaderBudget::charge.
  void charge(std::uint64_t count, std::uint64_t item_bytes, const char* what) {
    if (budget_) budget_->charge(count, item_bytes, what);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  HeaderBudget* budget_;
};

// Throws DecodeError(damaged) with `what`.
[[noreturn]] void throw_damaged(const std::string& what);

// "<count> <what>", with the plural's final s dropped for a count of one.
std::string counted(std::uint64_t count, const std::string& plural);

// "header declares <count> <what> but only <remaining> bytes remain", thrown as damage.
[[noreturn]] void throw_count_exceeds(std::uint64_t count, const char* what,
                                      std::uint64_t remaining);

// "<subject> declares <count> <what>; at most <cap> are allowed", thrown as damage.
[[noreturn]] void throw_over_cap(const char* subject, std::uint64_t count, const char* what,
                                 std::uint64_t cap);

}  // namespace jev::archive
