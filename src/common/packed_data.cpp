// Unpacking the signature + length + zlib format (packing is in packed_data_writer.cpp, so
// that the programs which only read it do not carry zlib's compressor).
#include "common/packed_data.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace jev::common {
namespace {

std::uint32_t read_le32(std::string_view bytes, std::size_t pos) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[pos + static_cast<std::size_t>(i)]);
  }
  return value;
}

// Inflates all of `stream` into `out`, which may not grow past `capacity` bytes; false when the
// stream is damaged, truncated or does not fit. The output grows as data arrives instead of
// being reserved up front: a forged length must not cost gigabytes of memory.
bool inflate_all(std::string_view stream, std::string& out, std::size_t capacity) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(stream.size(), 0x7FFFFFFF));
  // One byte of room beyond the capacity tells a stream that ends exactly at the capacity
  // from one that goes on.
  std::vector<unsigned char> chunk(std::min<std::size_t>(capacity + 1, 1 << 16));
  int result = Z_OK;
  while (result == Z_OK) {
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(std::min(chunk.size(), capacity + 1 - out.size()));
    result = inflate(&z, Z_NO_FLUSH);
    out.append(reinterpret_cast<const char*>(chunk.data()),
               static_cast<std::size_t>(z.next_out - chunk.data()));
    if (out.size() > capacity) result = Z_BUF_ERROR;
  }
  inflateEnd(&z);
  return result == Z_STREAM_END;
}

}  // namespace

std::string unpack_data(std::string_view packed) {
  if (packed.size() < k_packed_header_size || packed.substr(0, 4) != k_packed_signature) return {};
  // The buffer size is computed as a signed 32-bit number, as the writer of these files did:
  // lengths of 2^30 and more double to zero or a negative value and mean "nothing".
  const std::uint32_t length = read_le32(packed, 4);
  const auto doubled = static_cast<std::int32_t>(length * 2u);
  if (doubled <= 0) return {};
  std::string out;
  if (!inflate_all(packed.substr(k_packed_header_size), out, static_cast<std::size_t>(doubled))) {
    return {};
  }
  return out;
}

}  // namespace jev::common
