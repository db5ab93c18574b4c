// Start header validation and the signature scan.
#include "archive/sevenzip_signature.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/crc32.h"

namespace jev::archive {
namespace {

// Finds the first valid 7z start header in a source. The scan reads overlapping blocks, looks for
// the first signature byte with memchr and hands each hit to parse_start_header, which checks the
// 32 bytes and the range they point to. A rejected hit only moves the scan on by one byte.
std::uint64_t load_le(const std::uint8_t* p, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

constexpr std::size_t k_scan_block = 1u << 20;

}  // namespace

std::optional<StartHeader> parse_start_header(const std::uint8_t* bytes, std::uint64_t offset,
                                              std::uint64_t source_size) {
  if (std::memcmp(bytes, k_signature, sizeof k_signature) != 0 || bytes[6] != 0) return {};
  if (common::crc32(bytes + 12, 20) != load_le(bytes + 8, 4)) return {};
  StartHeader header;
  header.archive_offset = offset;
  header.next_header_offset = load_le(bytes + 12, 8);
  header.next_header_size = load_le(bytes + 20, 8);
  header.next_header_crc = static_cast<std::uint32_t>(load_le(bytes + 28, 4));
  if (offset > source_size || source_size - offset < k_start_header_size) return {};
  const std::uint64_t room = source_size - offset - k_start_header_size;
  // Subtracting in this order keeps the unsigned arithmetic from wrapping: with room 100 and
  // offset 60, a size of 50 exceeds the remaining 40 and is refused.
  if (header.next_header_size > k_max_header_size || header.next_header_offset > room ||
      header.next_header_size > room - header.next_header_offset) {
    return {};
  }
  return header;
}

std::optional<StartHeader> find_start_header(ArchiveSource& source) {
  const std::uint64_t size = source.size();
  std::vector<std::uint8_t> block(
      static_cast<std::size_t>(std::min<std::uint64_t>(size, k_scan_block + k_start_header_size)));
  for (std::uint64_t base = 0; base + k_start_header_size <= size; base += k_scan_block) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - base));
    if (!source.read_at(base, block.data(), count)) return {};
    // Candidates start in the first k_scan_block bytes; the overlap holds their headers.
    const std::size_t limit = std::min(count - k_start_header_size + 1, k_scan_block);
    const std::uint8_t* p = block.data();
    const std::uint8_t* end = block.data() + limit;
    while ((p = static_cast<const std::uint8_t*>(std::memchr(p, k_signature[0], end - p)))) {
      const std::uint64_t offset = base + static_cast<std::uint64_t>(p - block.data());
      if (auto header = parse_start_header(p, offset, size)) return header;
      ++p;
    }
  }
  return {};
}

}  // namespace jev::archive
