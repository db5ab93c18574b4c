// LZMA2 streams cut where the dictionary resets: the chunk headers say where each chunk ends
// and whether it forgets everything before it, so the parts between such resets decode
// independently of each other. The scanner reads only the headers; each segment then decodes
// with a decoder of its own, in exactly the steps the whole stream's decoder would take.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "archive/archive_source.h"
#include "archive/coder.h"
#include "archive/lzma_decoder.h"

namespace jev::archive {

struct lzma2_segment {
  std::uint64_t packed_begin = 0;  // offsets inside the packed stream
  std::uint64_t packed_end = 0;
  std::uint64_t unpacked_begin = 0;  // offset of its first byte in the stream's output
  std::uint64_t unpacked_size = 0;
  // The segment's decoder starts with its whole window allocated (the stream's decoder grew
  // it in an earlier segment).
  bool window_grown = false;
};

// Cuts the LZMA2 stream of `packed_size` bytes at `offset` of `source` into segments of at
// least `min_size` unpacked bytes (the last one may be smaller). Where the headers are damaged,
// truncated or disagree with `unpack_size`, the segment at hand runs to the end of the stream,
// so that its decoder meets the problem exactly where the whole stream's decoder would.
class lzma2_segment_scanner {
 public:
  lzma2_segment_scanner(ArchiveSource& source, std::uint64_t offset, std::uint64_t packed_size,
                        std::uint64_t unpack_size, std::size_t window, std::uint64_t min_size);
  // The next segment; nullopt after the last.
  std::optional<lzma2_segment> next();
  // True once next() has given the last segment.
  bool finished() const { return done_; }

 private:
  // Reads the header at pos_ and moves past its chunk; false when it cannot be trusted.
  bool step(bool& resets_dictionary);

  ArchiveSource& source_;
  std::uint64_t offset_, packed_size_, unpack_size_;
  std::size_t window_;
  std::uint64_t min_size_;
  std::uint64_t pos_ = 0, out_ = 0;
  std::uint64_t since_reset_ = 0;  // output since the last dictionary reset
  unsigned need_ = 0xE0;
  bool grown_ = false;
  bool done_ = false;
};

// Allocates like std::allocator but leaves new elements uninitialised: a decoded block is
// written over as soon as it is made, and zero-filling it first would be one more pass over
// every byte of the output.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() noexcept = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

// Output handed from a decoding thread to the writer.
using DecodedBlock = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

// Takes each step's output of a segment, in the decoder's window (valid during the call only);
// returns false to stop the decoding.
using SegmentSink = std::function<bool(const std::uint8_t* data, std::size_t size)>;

// Decodes one segment from `input` (its packed bytes) with the window of the whole stream's
// decoder (`window`, from lzma_window_size of the stream's dictionary and unpacked size). The
// output goes to `sink` in the decoder's steps: when a step fails, `sink` has exactly the
// bytes that the whole stream would hand out before it throws. `sink` returns false to stop.
// The window comes from `store` and goes back to it (see lzma_window_store) when one is given.
void decode_lzma2_segment(std::unique_ptr<InStream> input, const lzma2_segment& segment,
                          std::size_t window, lzma_window_store* store, const SegmentSink& sink);

}  // namespace jev::archive
