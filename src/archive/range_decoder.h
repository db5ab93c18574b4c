// The binary range decoder shared by LZMA, LZMA2 and BCJ2: adaptive 11-bit probabilities,
// bit trees and direct bits. Meant to live in local variables of a hot loop (a plain struct
// whose members the compiler keeps in registers); the caller guarantees the input bytes.
#pragma once

#include <cstdint>

namespace jev::archive {

inline constexpr unsigned k_prob_bits = 11;
inline constexpr std::uint16_t k_prob_init = 1u << (k_prob_bits - 1);
inline constexpr unsigned k_prob_move_bits = 5;
inline constexpr std::uint32_t k_range_top = 1u << 24;
inline constexpr std::size_t k_range_init_bytes = 5;

struct range_decoder {
  std::uint32_t range;
  std::uint32_t code;
  const std::uint8_t* in;  // next input byte; no bounds check here

  // Starts a stream from its first five bytes; false when the first byte is not zero, which
  // no encoder ever writes.
  bool init(const std::uint8_t* data) {
    range = 0xFFFFFFFFu;
    code = (std::uint32_t{data[1]} << 24) | (std::uint32_t{data[2]} << 16) |
           (std::uint32_t{data[3]} << 8) | data[4];
    in = data + k_range_init_bytes;
    return data[0] == 0;
  }

  [[gnu::always_inline]] inline void normalize() {
    if (range < k_range_top) {
      range <<= 8;
      code = (code << 8) | *in++;
    }
  }

  [[gnu::always_inline]] inline unsigned bit(std::uint16_t& prob) {
    const std::uint32_t bound = (range >> k_prob_bits) * prob;
    unsigned result;
    if (code < bound) {
      range = bound;
      prob = static_cast<std::uint16_t>(prob + (((1u << k_prob_bits) - prob) >> k_prob_move_bits));
      result = 0;
    } else {
      range -= bound;
      code -= bound;
      prob = static_cast<std::uint16_t>(prob - (prob >> k_prob_move_bits));
      result = 1;
    }
    normalize();
    return result;
  }

  // A symbol of `bits` bits, most significant first; probs[1 .. 2^bits - 1] are used.
  template <unsigned bits>
  [[gnu::always_inline]] inline unsigned tree(std::uint16_t* probs) {
    unsigned m = 1;
#pragma GCC unroll 8
    for (unsigned i = 0; i < bits; ++i) m = (m << 1) | bit(probs[m]);
    return m - (1u << bits);
  }

  // A symbol of `bits` bits, least significant first; probs[0 .. 2^bits - 2] are used.
  [[gnu::always_inline]] inline unsigned reverse_tree(std::uint16_t* probs, unsigned bits) {
    unsigned m = 1;
    unsigned symbol = 0;
    for (unsigned i = 0; i < bits; ++i) {
      const unsigned b = bit(probs[m - 1]);
      m = (m << 1) | b;
      symbol |= b << i;
    }
    return symbol;
  }

  // `bits` bits with probability one half each, most significant first.
  [[gnu::always_inline]] inline std::uint32_t direct(unsigned bits) {
    std::uint32_t result = 0;
    for (unsigned i = 0; i < bits; ++i) {
      range >>= 1;
      code -= range;
      const std::uint32_t mask = 0u - (code >> 31);  // all ones when the bit is 0
      code += range & mask;
      result = (result << 1) + (mask + 1);
      normalize();
    }
    return result;
  }
};

}  // namespace jev::archive
