// The 32-byte signature header that starts every 7z archive, and the search for the first
// valid one inside a larger file (a package: an executable followed by sections).
//
// Layout: 6 signature bytes 37 7A BC AF 27 1C, version major (0) and minor, UINT32 CRC of the
// next 20 bytes, UINT64 next header offset (from the end of these 32 bytes), UINT64 next
// header size, UINT32 next header CRC.
#pragma once

#include <cstdint>
#include <optional>

#include "archive/archive_source.h"

namespace jev::archive {

inline constexpr std::uint8_t k_signature[6] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
inline constexpr std::uint32_t k_start_header_size = 32;
// Largest next header we read into memory.
inline constexpr std::uint64_t k_max_header_size = 256u << 20;

struct StartHeader {
  std::uint64_t archive_offset = 0;  // where the signature begins in the source
  std::uint64_t next_header_offset = 0;
  std::uint64_t next_header_size = 0;
  std::uint32_t next_header_crc = 0;
};

// Checks the 32 bytes at `bytes` as a start header of an archive beginning at `offset` in a
// source of `source_size` bytes: signature, major version 0 (any minor), CRC, and a next
// header that lies inside the source and under the size cap.
std::optional<StartHeader> parse_start_header(const std::uint8_t* bytes, std::uint64_t offset,
                                              std::uint64_t source_size);

// The first valid start header in the source, scanning from its beginning; nullopt when there
// is none. Reads the source in blocks, so the scan needs no more than a few MiB of memory.
std::optional<StartHeader> find_start_header(ArchiveSource& source);

}  // namespace jev::archive
