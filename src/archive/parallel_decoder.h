// Decoding ahead on a few threads while the calling thread writes. An extraction visits its
// folders in archive order and reads each one in a known series of reads; the pipeline turns
// every visit into units of work (the whole visit, or the segments of an LZMA2 stream that
// resets its dictionary) and decodes them on worker threads, in the order they will be read,
// into memory. The calling thread reads them back through ordinary streams: the same bytes in
// the same reads, and a failure thrown by the read that would have met it when decoding
// in place, after the same bytes.
//
// Memory: at most `threads` units decode at once, each with its own decoder (dictionary
// window and input buffers), and windows are held by at most threads + k_extra_windows units:
// the segment of an LZMA2 stream that fits its window decodes straight into it and is read
// from there, so its window stays with it until it is read, and then serves the next unit.
// Decoded bytes copied out (whole folders, and segments that wrap their window) wait in
// blocks capped at k_ahead_budget for the units ahead of the one being read, and
// k_current_budget for that one, and up to 4 consumed blocks of 1 MiB are kept for reuse. So
// the bound is (threads + 1) x (window + 1 MiB) + 60 MiB, whatever the size of a folder.
// Stored blocks are not decoded ahead: the calling thread reads them itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/coder.h"

namespace jev::archive {

inline constexpr std::size_t k_ahead_budget = std::size_t{48} << 20;
inline constexpr std::size_t k_current_budget = std::size_t{8} << 20;
// Windows beyond one per thread: the unit being read keeps its window until it has been read.
inline constexpr std::size_t k_extra_windows = 1;

// The threads an extraction uses for `requested` (0: the cores; the pipeline cuts them where
// their windows would not fit, see affordable_threads).
unsigned decode_threads(unsigned requested);
// With the default count, an extraction that decodes less than this decodes on the calling
// thread alone.
inline constexpr std::uint64_t k_small_extraction = std::uint64_t{4} << 20;

// One folder visit of an extraction: the folder and the sizes of the reads that the writer
// makes of its output, in order (skipped data included).
struct FolderVisit {
  std::size_t folder = 0;
  std::vector<std::size_t> reads;
};

class DecodePipeline {
 public:
  // `threads` cut down so that the windows of that many decoders of the largest visited
  // folder, and k_extra_windows more, fit in the address space that one window may take
  // (max_lzma_window: 512 MiB in a 32-bit process), so that decoding ahead never fails for memory
  // where decoding in place would not. 1 means: do not decode ahead.
  static unsigned affordable_threads(const Archive& archive, const std::vector<FolderVisit>& visits,
                                     unsigned threads);

  // Starts `threads` workers (at least 1). The archive must outlive the pipeline; from now on
  // its source is read only through the pipeline's locked view (source()).
  DecodePipeline(Archive& archive, const DecodeContext& context, std::vector<FolderVisit> visits,
                 unsigned threads);
  // Stops the workers and waits for them.
  ~DecodePipeline();
  DecodePipeline(const DecodePipeline&) = delete;
  DecodePipeline& operator=(const DecodePipeline&) = delete;

  // The output stream of visit `visit` (visits are opened in increasing order; skipped ones
  // are dropped). Throws DecodeError where opening the folder would.
  std::unique_ptr<InStream> open_visit(std::size_t visit);

  // The archive source behind a lock, for the calling thread's own reads.
  ArchiveSource& source();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace jev::archive
