// CRC-32 through zlib, which feeds at most 4 GiB - 1 bytes per call.
#include "common/crc32.h"

#include <zlib.h>

#include <algorithm>

namespace jev::common {

std::uint32_t crc32_update(std::uint32_t crc, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const Bytef*>(data);
  uLong value = crc;
  while (size > 0) {
    const std::size_t piece = std::min<std::size_t>(size, 0x40000000);
    value = ::crc32(value, bytes, static_cast<uInt>(piece));
    bytes += piece;
    size -= piece;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace jev::common
