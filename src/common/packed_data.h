// Packed data: a signature, the original length and a zlib stream.
//   0  4  signature 0D 0F 3E 03
//   4  4  L, little-endian (the unpacked length as written by the packer)
//   8  .. zlib stream
// Unpacking inflates into a buffer of 2 * L bytes, as the readers of these files always did.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace jev::common {

inline constexpr std::string_view k_packed_signature = "\x0D\x0F\x3E\x03";
inline constexpr std::size_t k_packed_header_size = 8;

// The inflated bytes; empty for input shorter than 8 bytes, another signature, a value 2 * L
// that is not positive as a signed 32-bit number, or a stream that does not inflate completely
// (its end reached) within 2 * L bytes.
std::string unpack_data(std::string_view packed);

// The packed form of `data` (zlib at the best compression). Empty when `data` is larger than
// the format can describe (2 * L must stay a positive signed 32-bit number).
std::string pack_data(std::string_view data);

}  // namespace jev::common
