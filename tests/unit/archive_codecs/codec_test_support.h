// Helpers of the decoder tests: in-memory streams, sample data, and liblzma as the reference
// encoder (raw LZMA, LZMA2 and filter chains).
#pragma once

#include <lzma.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "archive/coder.h"

namespace jev::archive::test {

using bytes = std::vector<std::uint8_t>;

// Serves `data` in pieces of at most `piece` bytes per read.
class memory_stream : public InStream {
 public:
  explicit memory_stream(bytes data, std::size_t piece = SIZE_MAX)
      : data_(std::move(data)), piece_(piece) {}
  std::size_t read(std::uint8_t* out, std::size_t count) override;

 private:
  bytes data_;
  std::size_t piece_;
  std::size_t pos_ = 0;
};

std::unique_ptr<InStream> stream_of(bytes data, std::size_t piece = SIZE_MAX);

// Reads a decoder to its end in reads of `chunk` bytes.
bytes read_all(InStream& stream, std::size_t chunk = 1 << 16);

// Builds one decoder over one in-memory input and reads it all.
bytes decode(const std::vector<std::uint8_t>& method, const bytes& props, const bytes& packed,
             std::uint64_t unpack_size, std::size_t chunk = 1 << 16,
             const DecodeContext& context = {});

// Sample data.
bytes random_bytes(std::size_t size, std::uint32_t seed);
bytes text_like(std::size_t size, std::uint32_t seed);  // words and repeats: compresses well
bytes code_like(std::size_t size, std::uint32_t seed);  // E8/E9/0F 8x and branch opcodes

// liblzma raw encoding with the given filter chain (last one LZMA1, LZMA1EXT or LZMA2).
bytes raw_encode(const bytes& input, const lzma_filter* filters);
lzma_options_lzma lzma_options(std::uint32_t preset, unsigned lc, unsigned lp, unsigned pb,
                               std::uint32_t dict_size);
// LZMA coder properties as a 7z archive stores them.
bytes lzma_props(const lzma_options_lzma& opt);
// LZMA2 property byte for a dictionary size.
bytes lzma2_props(std::uint32_t dict_size);
// Plain LZMA2 of `input` (preset 6 with the given dictionary size).
bytes lzma2_encode(const bytes& input, std::uint32_t dict_size, const lzma_filter* pre = nullptr);
bytes lzma2_encode_with(const bytes& input, const lzma_options_lzma& options);

}  // namespace jev::archive::test
