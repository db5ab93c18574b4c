// Decoding of one BZip2 block (see bzip2_block.h). After the block's CRC, its flag and origPtr:
//   a 16-bit map of the 16-byte ranges in use, then 16 bits for each range marked;
//   3 bits: number of Huffman codes (2..6); 15 bits: number of selectors (one per 50 symbols),
//   each a unary move-to-front index of the code it picks;
//   for each code a 5-bit start length, then for each symbol: while a 1 bit, a 0 bit adds one
//   to the length and a 1 bit takes one away; a 0 bit ends the symbol's length;
//   the symbols: RUNA (0) and RUNB (1) write a run of the front byte in bijective base 2,
//   1 + n moves byte n of the move-to-front list to the front and writes it, the last symbol
//   ends the block.
#include "archive/bzip2_block.h"

#include <algorithm>
#include <cstring>

namespace jev::archive::bzip2 {

void huffman_code::build(const std::uint8_t* lengths, unsigned alphabet) {
  unsigned count[k_max_code_length + 1] = {};
  for (unsigned i = 0; i < alphabet; ++i) ++count[lengths[i]];
  unsigned next[k_max_code_length + 1];
  std::uint32_t code = 0;
  std::int32_t index = 0;
  for (unsigned len = 1; len <= k_max_code_length; ++len) {
    if (code + count[len] > (1u << len)) fail("over-subscribed Huffman code");
    next[len] = static_cast<unsigned>(index);
    offset[len] = index - static_cast<std::int32_t>(code);
    index += static_cast<std::int32_t>(count[len]);
    code += count[len];
    limit[len] = code << (k_max_code_length - len);
    code <<= 1;
  }
  for (unsigned symbol = 0; symbol < alphabet; ++symbol) {
    sorted[next[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
  }
  std::memset(fast, 0, sizeof fast);
  for (std::int32_t i = 0; i < index; ++i) {
    const unsigned symbol = sorted[i];
    const unsigned len = lengths[symbol];
    if (len > k_fast_bits) break;
    const unsigned first = static_cast<unsigned>(i - offset[len]) << (k_fast_bits - len);
    const auto entry = static_cast<std::uint16_t>(symbol | (len << 9));
    std::fill(fast + first, fast + first + (1u << (k_fast_bits - len)), entry);
  }
}

unsigned huffman_code::decode_long(bit_reader& in) const {
  const std::uint32_t code = in.peek(k_max_code_length);
  for (unsigned len = k_fast_bits + 1; len <= k_max_code_length; ++len) {
    if (code < limit[len]) {
      in.consume(len);
      return sorted[static_cast<std::int32_t>(code >> (k_max_code_length - len)) + offset[len]];
    }
  }
  fail("invalid Huffman code");
}

void block_decoder::reserve(std::size_t max_block) {
  limit_ = std::min(max_block, k_max_block);
  if (limit_ > allocated_) {
    links_.reset(new std::uint32_t[limit_]);
    allocated_ = limit_;
  }
}

void block_decoder::decode(bit_reader& in) {
  expected_crc = in.bits(32);
  if (in.bit()) {
    refuse("randomised blocks (an encoder option dropped in 1999) are not decoded");
  }
  const std::uint32_t orig_ptr = in.bits(24);
  read_symbol_map(in);
  read_selectors(in);
  read_codes(in);
  decode_symbols(in);
  if (orig_ptr >= size) fail("origin pointer outside the block");
  link(orig_ptr);
}

void block_decoder::read_symbol_map(bit_reader& in) {
  const std::uint32_t ranges = in.bits(16);
  in_use_ = 0;
  for (unsigned range = 0; range < 16; ++range) {
    if ((ranges & (0x8000u >> range)) == 0) continue;
    const std::uint32_t used = in.bits(16);
    for (unsigned i = 0; i < 16; ++i) {
      if (used & (0x8000u >> i))
        symbol_bytes_[in_use_++] = static_cast<std::uint8_t>(range * 16 + i);
    }
  }
  if (in_use_ == 0) fail("block uses no byte value");
}

void block_decoder::read_selectors(bit_reader& in) {
  groups_ = in.bits(3);
  if (groups_ < 2 || groups_ > k_max_groups) fail("invalid number of Huffman codes");
  const unsigned count = in.bits(15);
  if (count == 0) fail("no selectors");
  std::uint8_t order[k_max_groups] = {0, 1, 2, 3, 4, 5};
  for (unsigned i = 0; i < count; ++i) {
    unsigned j = 0;
    while (in.bit()) {
      if (++j >= groups_) fail("invalid selector");
    }
    const std::uint8_t group = order[j];
    std::memmove(order + 1, order, j);
    order[0] = group;
    if (i < k_max_selectors) selectors_[i] = group;
  }
  selector_count_ = std::min(count, k_max_selectors);
}

void block_decoder::read_codes(bit_reader& in) {
  const unsigned alphabet = in_use_ + 2;
  std::uint8_t lengths[k_max_alphabet];
  for (unsigned group = 0; group < groups_; ++group) {
    unsigned len = in.bits(5);
    for (unsigned symbol = 0; symbol < alphabet; ++symbol) {
      for (;;) {
        if (len < 1 || len > k_max_code_length) fail("invalid Huffman code length");
        if (!in.bit()) break;
        len = in.bit() ? len - 1 : len + 1;
      }
      lengths[symbol] = static_cast<std::uint8_t>(len);
    }
    codes_[group].build(lengths, alphabet);
  }
}

void block_decoder::decode_symbols(bit_reader& in) {
  std::uint8_t mtf[256];
  std::memcpy(mtf, symbol_bytes_, in_use_);
  std::memset(counts_, 0, sizeof counts_);
  const unsigned end_symbol = in_use_ + 1;
  std::uint32_t* const out = links_.get();
  std::size_t n = 0;
  std::size_t run = 0;
  std::size_t weight = 1;
  unsigned selector = 0;
  unsigned left = 0;
  const huffman_code* code = nullptr;
  for (;;) {
    if (left == 0) {
      if (selector >= selector_count_) fail("more symbols than selectors");
      code = &codes_[selectors_[selector++]];
      left = 50;
    }
    --left;
    if (in.visible() < k_max_code_length) in.refill();
    const unsigned symbol = code->decode(in);
    if (symbol < 2) {
      run += weight << symbol;
      weight <<= 1;
      if (run > limit_) fail("block larger than its stream's block size");
      continue;
    }
    if (run > 0) {
      if (run > limit_ - n) fail("block larger than its stream's block size");
      counts_[mtf[0]] += static_cast<std::uint32_t>(run);
      std::fill(out + n, out + n + run, mtf[0]);
      n += run;
      run = 0;
      weight = 1;
    }
    if (symbol == end_symbol) break;
    if (n >= limit_) fail("block larger than its stream's block size");
    const unsigned index = symbol - 1;
    const std::uint8_t byte = mtf[index];
    std::memmove(mtf + 1, mtf, index);
    mtf[0] = byte;
    ++counts_[byte];
    out[n++] = byte;
  }
  size = static_cast<std::uint32_t>(n);
}

void block_decoder::link(std::uint32_t orig_ptr) {
  std::uint32_t next[256];
  std::uint32_t sum = 0;
  for (unsigned b = 0; b < 256; ++b) {
    next[b] = sum;
    sum += counts_[b];
  }
  std::uint32_t* const links = links_.get();
  for (std::uint32_t i = 0; i < size; ++i) links[next[links[i] & 0xFF]++] |= i << 8;
  start = links[orig_ptr] >> 8;
}

std::uint64_t decoder_memory() {
  return k_max_block * sizeof(std::uint32_t) + sizeof(block_decoder) +
         k_max_groups * sizeof(huffman_code) + (1u << 16);
}

}  // namespace jev::archive::bzip2
