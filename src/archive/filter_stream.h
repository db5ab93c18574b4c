// The frame of the in-place filters (BCJ, ARM, ARMT, ARM64, Delta): reads the previous coder's
// output in large blocks, lets a converter rewrite what it can, and keeps the few bytes a
// converter must see more of (an instruction cut at the block's end) for the next block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "archive/coder.h"

namespace jev::archive {

class filter_converter {
 public:
  virtual ~filter_converter() = default;
  // Rewrites data[0 .. size) as far as it can and returns how many bytes are final; the rest
  // is offered again with more data behind it. At the end of the stream the rest passes
  // unchanged.
  virtual std::size_t convert(std::uint8_t* data, std::size_t size) = 0;
};

// A stream of exactly `unpack_size` bytes; `name` names the filter in errors.
std::unique_ptr<InStream> make_filter_stream(std::unique_ptr<InStream> input,
                                             std::unique_ptr<filter_converter> converter,
                                             std::uint64_t unpack_size, const char* name);

}  // namespace jev::archive
