// CRC-32 (the polynomial of zip and 7z, reflected, initial and final XOR 0xFFFFFFFF), through
// zlib's table-driven implementation: it runs on every byte that extraction writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace jev::common {

// Continues a running CRC: start with crc32_update(0, ...), feed the pieces in order.
std::uint32_t crc32_update(std::uint32_t crc, const void* data, std::size_t size);

inline std::uint32_t crc32(const void* data, std::size_t size) {
  return crc32_update(0, data, size);
}
inline std::uint32_t crc32(std::string_view bytes) {
  return crc32(bytes.data(), bytes.size());
}

}  // namespace jev::common
