// Building a folder's decoder graph from its coders and bind pairs.
#include "archive/folder_decoder.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "archive/decoders.h"
#include "archive/lzma_decoder.h"

namespace jev::archive {
namespace {

// Turns a folder's coders into nested pull streams, built backwards from the main output to the
// packed data. open_folder() starts a recursion in which output() finds the coder behind an out
// stream, build() creates it, and input() supplies each of its inputs, either from a PackStream or
// from another coder's output. splittable_lzma2() follows the same links without building
// anything, and the coder index it reports uses the same numbering as the one passed to the
// replacement callback.
constexpr std::size_t k_pack_buffer = 512u << 10;

// The coder that produces out stream `out_index` of the folder, with the index of its first in
// stream and of its first out stream; none when no coder does.
struct CoderPosition {
  std::size_t coder = 0;
  std::uint32_t in_start = 0;
  std::uint32_t out_start = 0;
};

// Streams are numbered through the whole folder, coder after coder, so the starts are running
// sums. With coders of 1, 4 and 1 inputs and one output each, out stream 2 gives coder 2, in_start
// 5 and out_start 2.
std::optional<CoderPosition> coder_of_output(const Folder& folder, std::uint32_t out_index) {
  CoderPosition at;
  for (; at.coder < folder.coders.size(); ++at.coder) {
    const CoderSpec& coder = folder.coders[at.coder];
    if (out_index < at.out_start + coder.num_out_streams) return at;
    at.in_start += coder.num_in_streams;
    at.out_start += coder.num_out_streams;
  }
  return std::nullopt;
}

// Filters that read their input in small blocks; by name, which covers both id forms of the
// branch converters.
bool reads_input_in_blocks(const std::vector<std::uint8_t>& method_id) {
  // An id without one of these names makes splittable_lzma2() give up on the folder.
  const std::string name = method_name(method_id);
  return name == "BCJ" || name == "BCJ2" || name == "Delta" || name == "ARM64" || name == "ARM" ||
         name == "ARMT";
}

struct GraphBuilder {
  ArchiveSource& source;
  std::uint64_t data_offset;
  const StreamsInfo& info;
  const std::vector<std::uint64_t>& pack_offsets;
  const Folder& folder;
  const DecodeContext& context;
  const CoderReplacement& replace;
  std::vector<bool> used;  // coders already built: a graph that reuses one is damaged

  std::unique_ptr<InStream> packed_input(std::size_t position) {
    // `position` counts within this folder's packed streams; the size and offset tables cover the
    // packed streams of all folders, hence the added base.
    const std::size_t pack = folder.first_pack_stream + position;
    return std::make_unique<PackStream>(source, data_offset + pack_offsets.at(pack),
                                        info.pack_sizes.at(pack));
  }

  // The place of in_index in packed_streams, not its value, selects the pack stream: with
  // packed_streams {2, 0}, in stream 0 reads the folder's second one. An input that is not packed
  // must be bound to some coder's output.
  std::unique_ptr<InStream> input(std::uint32_t in_index) {
    const auto packed =
        std::find(folder.packed_streams.begin(), folder.packed_streams.end(), in_index);
    if (packed != folder.packed_streams.end()) {
      return packed_input(static_cast<std::size_t>(packed - folder.packed_streams.begin()));
    }
    for (const BindPair& pair : folder.bind_pairs) {
      if (pair.in_index == in_index) return output(pair.out_index);
    }
    throw DecodeError(ErrorKind::damaged, "coder input without a source");
  }

  std::unique_ptr<InStream> output(std::uint32_t out_index) {
    const std::optional<CoderPosition> at = coder_of_output(folder, out_index);
    if (!at) throw DecodeError(ErrorKind::damaged, "bind pair names a missing stream");
    return build(*at);
  }

  std::unique_ptr<InStream> build(const CoderPosition& at) {
    const std::size_t c = at.coder;
    const CoderSpec& coder = folder.coders[c];
    if (coder.num_out_streams != 1) {
      throw DecodeError(ErrorKind::unsupported,
                        "coder with several outputs: " + method_name(coder.method_id));
    }
    // Each coder has one output here and so one consumer. Meeting it twice means a loop or a
    // shared output, and a loop would recurse without end.
    if (used[c]) throw DecodeError(ErrorKind::damaged, "coder graph has a cycle");
    used[c] = true;
    // Asked before the inputs are built, so a replaced coder gets no decoders or pack streams of
    // its own below it. A null result falls through to the normal decoder.
    if (replace) {
      if (std::unique_ptr<InStream> stream = replace(c)) return stream;
    }
    std::vector<std::unique_ptr<InStream>> inputs;
    for (std::uint32_t i = 0; i < coder.num_in_streams; ++i)
      inputs.push_back(input(at.in_start + i));
    // Unpack sizes are listed per out stream, so the index is out_start and not the coder's
    // number.
    return make_decoder(coder, std::move(inputs), folder.unpack_sizes.at(at.out_start), context);
  }
};

}  // namespace

PackStream::PackStream(ArchiveSource& source, std::uint64_t offset, std::uint64_t size)
    : source_(source), next_(offset), left_(size) {}

// Returns at most what is left in the buffer, so a read can be shorter than `count` before the
// end; 0 for a nonzero count means the stream is finished.
std::size_t PackStream::read(std::uint8_t* out, std::size_t count) {
  if (pos_ == end_) {
    if (left_ == 0 || count == 0) return 0;
    // Allocated at the first read and no larger than the stream. It need not grow later, because
    // left_ only shrinks: 1,300,000 bytes are fetched as 524,288, 524,288 and 251,424.
    if (buffer_.empty())
      buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left_, k_pack_buffer)));
    const std::size_t part =
        static_cast<std::size_t>(std::min<std::uint64_t>(left_, buffer_.size()));
    if (!source_.read_at(next_, buffer_.data(), part)) {
      throw DecodeError(ErrorKind::io_error, "reading the archive failed");
    }
    next_ += part;
    left_ -= part;
    pos_ = 0;
    end_ = part;
  }
  const std::size_t n = std::min(count, end_ - pos_);
  std::memcpy(out, buffer_.data() + pos_, n);
  pos_ += n;
  return n;
}

std::unique_ptr<InStream> open_folder(ArchiveSource& source, std::uint64_t data_offset,
                                      const StreamsInfo& info,
                                      const std::vector<std::uint64_t>& pack_offsets,
                                      std::size_t index, const DecodeContext& context,
                                      const CoderReplacement& replace) {
  const Folder& folder = info.folders.at(index);
  GraphBuilder builder{source, data_offset, info,    pack_offsets,
                       folder, context,     replace, std::vector<bool>(folder.coders.size())};
  return builder.output(folder.main_out_stream);
}

// Finds an LZMA2 coder that reads straight from a pack stream and has nothing but block filters
// between it and the folder's output. nullopt means the folder does not have that shape, and
// damage found on the way is also answered with nullopt instead of an exception.
std::optional<SplittableCoder> splittable_lzma2(const StreamsInfo& info, std::size_t index) {
  const Folder& folder = info.folders.at(index);
  // From the folder's output down the first input of each coder, through filters only.
  std::uint32_t out_index = folder.main_out_stream;
  // A chain without a loop passes each coder at most once, so the coder count bounds the walk even
  // when damaged bind pairs form a circle.
  for (std::size_t depth = 0; depth < folder.coders.size(); ++depth) {
    const std::optional<CoderPosition> at = coder_of_output(folder, out_index);
    if (!at) return std::nullopt;
    const std::size_t c = at->coder;
    const std::uint32_t in_start = at->in_start;
    const CoderSpec& coder = folder.coders[c];
    if (coder.num_out_streams != 1 || out_index >= folder.unpack_sizes.size()) return std::nullopt;
    const auto& id = coder.method_id;
    if (id == method::lzma2) {
      if (coder.num_in_streams != 1) return std::nullopt;
      const auto packed =
          std::find(folder.packed_streams.begin(), folder.packed_streams.end(), in_start);
      // An LZMA2 coder fed by another coder, for example a decryption step, has no packed bytes of
      // its own to read directly.
      if (packed == folder.packed_streams.end()) return std::nullopt;
      SplittableCoder result;
      result.coder = c;
      result.pack_stream = folder.first_pack_stream +
                           static_cast<std::size_t>(packed - folder.packed_streams.begin());
      if (result.pack_stream >= info.pack_sizes.size()) return std::nullopt;
      result.unpack_size = folder.unpack_sizes[out_index];
      try {
        result.window =
            lzma_window_size(lzma2_dictionary_size(coder.properties), result.unpack_size);
      } catch (const DecodeError&) {
        return std::nullopt;  // the graph's own decoder reports it
      }
      return result;
    }
    if (!reads_input_in_blocks(id) || coder.num_in_streams == 0) return std::nullopt;
    // Only the first input is followed. If it comes from a pack stream there is no bind pair for
    // it, and the search ends without a result.
    const auto bound = std::find_if(folder.bind_pairs.begin(), folder.bind_pairs.end(),
                                    [&](const BindPair& p) { return p.in_index == in_start; });
    if (bound == folder.bind_pairs.end()) return std::nullopt;
    out_index = bound->out_index;
  }
  return std::nullopt;
}

// One AES coder anywhere in the folder is enough, whether or not it lies on the path to the main
// output.
bool folder_is_encrypted(const Folder& folder) {
  return std::any_of(folder.coders.begin(), folder.coders.end(),
                     [](const CoderSpec& c) { return c.method_id == method::aes256; });
}

// Loops because a stream may deliver less than asked. A count of 0 returns without touching the
// stream; on an early end, the bytes already read stay in `out`.
void read_exact(InStream& stream, std::uint8_t* out, std::size_t count) {
  while (count > 0) {
    const std::size_t got = stream.read(out, count);
    if (got == 0) throw DecodeError(ErrorKind::damaged, "data ends early");
    out += got;
    count -= got;
  }
}

}  // namespace jev::archive
