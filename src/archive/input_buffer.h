// Buffered reading of a decoder's packed input: large reads from the source stream, a zeroed
// tail behind the buffered bytes so the range decoders may look a few bytes past the end
// without a check per byte, and exact reads that fail on truncated input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "archive/coder.h"

namespace jev::archive {

class input_buffer {
 public:
  // Owns `source`. `capacity` bytes are buffered at most; `padding` zero bytes always follow
  // the buffered ones.
  input_buffer(std::unique_ptr<InStream> source, std::size_t capacity, std::size_t padding);

  // Makes at least `want` bytes available unless the source ends first; returns how many are.
  std::size_t fill(std::size_t want);
  const std::uint8_t* data() const { return buffer_.data() + begin_; }
  std::size_t available() const { return end_ - begin_; }
  // True once the source reported its end.
  bool source_ended() const { return ended_; }
  void skip(std::size_t count) { begin_ += count; }

  // Copies exactly `count` bytes; throws DecodeError(damaged) when the input ends first.
  void read_exact(std::uint8_t* out, std::size_t count);
  std::uint8_t read_byte();

 private:
  std::unique_ptr<InStream> source_;
  std::vector<std::uint8_t> buffer_;
  std::size_t capacity_;
  std::size_t padding_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

// The error every decoder throws for input that ends too early.
[[noreturn]] void throw_truncated(const char* coder);
[[noreturn]] void throw_damaged(const char* coder, const char* what);

}  // namespace jev::archive
