// Packing data into the signature + length + zlib format. A file of its own: only the package
// builder packs, and the installer image must not carry zlib's compressor.
#include "common/packed_data.h"

#include <zlib.h>

#include <cstdint>

namespace jev::common {
namespace {

void append_le32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string pack_data(std::string_view data) {
  if (data.size() >= (std::size_t{1} << 30)) return {};
  uLongf bound = compressBound(static_cast<uLong>(data.size()));
  std::string out(k_packed_signature);
  append_le32(out, static_cast<std::uint32_t>(data.size()));
  out.resize(k_packed_header_size + bound);
  const int result = compress2(reinterpret_cast<Bytef*>(out.data() + k_packed_header_size), &bound,
                               reinterpret_cast<const Bytef*>(data.data()),
                               static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
  if (result != Z_OK) return {};
  out.resize(k_packed_header_size + bound);
  return out;
}

}  // namespace jev::common
