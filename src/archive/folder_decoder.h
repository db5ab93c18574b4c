// Turns one folder of the header into a pull stream of its unpacked output: packed streams are
// read from the archive source, each coder is built with make_decoder, and bind pairs connect
// one coder's output to another's input.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "archive/archive_source.h"
#include "archive/coder.h"
#include "archive/sevenzip_header.h"

namespace jev::archive {

// Reads `size` bytes of `source` starting at `offset`, through a buffer of its own.
// Throws DecodeError(io_error) when the source fails and (damaged) past its range.
class PackStream : public InStream {
 public:
  PackStream(ArchiveSource& source, std::uint64_t offset, std::uint64_t size);
  std::size_t read(std::uint8_t* out, std::size_t count) override;

 private:
  ArchiveSource& source_;
  std::uint64_t next_;  // source offset of the byte after the buffer
  std::uint64_t left_;  // bytes of the range not yet buffered
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0, end_ = 0;
};

// The output stream of folder `index`. `data_offset` is the source offset of the first packed
// stream base (archive start + 32); `pack_offsets` the offset of each packed stream from the
// pack position. The source must outlive the stream. Throws DecodeError (unsupported or
// damaged) when the folder's graph cannot be built. `replace`, when given, may supply the
// output stream of a coder (by index) instead of the decoder built from its inputs.
using CoderReplacement = std::function<std::unique_ptr<InStream>(std::size_t coder)>;
std::unique_ptr<InStream> open_folder(ArchiveSource& source, std::uint64_t data_offset,
                                      const StreamsInfo& info,
                                      const std::vector<std::uint64_t>& pack_offsets,
                                      std::size_t index, const DecodeContext& context,
                                      const CoderReplacement& replace = {});

// An LZMA2 coder that reads a packed stream directly and whose output reaches the folder's
// output through filters that read it in small blocks (BCJ, BCJ2's main input, Delta, ARM...):
// its stream may be decoded in independent segments.
struct SplittableCoder {
  std::size_t coder = 0;
  std::size_t pack_stream = 0;  // index into StreamsInfo::pack_sizes
  std::uint64_t unpack_size = 0;
  std::size_t window = 0;  // of the decoder the graph would build
};
std::optional<SplittableCoder> splittable_lzma2(const StreamsInfo& info, std::size_t index);

// True when a coder of the folder is AES (a bad password shows as damaged data or CRC errors).
bool folder_is_encrypted(const Folder& folder);

// Reads exactly `count` bytes; throws DecodeError(damaged) when the stream ends first.
void read_exact(InStream& stream, std::uint8_t* out, std::size_t count);

}  // namespace jev::archive
