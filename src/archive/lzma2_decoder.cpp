// The LZMA2 coder: one property byte (dictionary size) and a sequence of chunks, each either
// stored or LZMA-coded with its own range coder, optionally resetting the dictionary, the
// state or the lc/lp/pb properties.
//
// Chunk header: control byte; 0x00 ends the stream; 0x01 (dictionary reset) and 0x02 are
// stored chunks followed by size-1 (16 bits, big-endian); 0x80..0xFF are LZMA chunks: bits 0-4
// are bits 16-20 of unpacked size-1, bits 5-6 the reset level (1 state, 2 state and
// properties, 3 everything), then unpacked size-1 (16 bits), packed size-1 (16 bits) and for
// levels 2 and 3 the lc/lp/pb byte.
#include <algorithm>

#include "archive/decoders.h"
#include "archive/input_buffer.h"
#include "archive/lzma2_segments.h"
#include "archive/lzma_decoder.h"

namespace jev::archive {
namespace {

// Decodes a chunked LZMA2 stream, and also cuts such a stream into parts that can be decoded
// apart. The stream class works in steps: a step reads a chunk header when the previous chunk is
// used up, then fills part of the decoder's window, which must be emptied before the next step.
// The scanner walks the same headers without decoding, applying the same reset and size rules, and
// cuts before chunks that reset the dictionary. Each segment then runs through a fresh stream
// object of its own. A change to the header rules must be made in both places.
constexpr std::size_t k_input_size = std::size_t{1} << 16;
// The packed size is a 16-bit field plus one, so 65536 bytes is the largest chunk.
constexpr std::size_t k_max_packed_chunk = std::size_t{1} << 16;
// The symbol decoder checks its input once per symbol and may read up to 48 bytes beyond that
// point; the margin keeps those reads inside chunk_.
constexpr std::size_t k_margin = 64;
constexpr std::size_t k_step = std::size_t{1} << 20;
// These are the lowest LZMA control bytes with reset level 3 and level 2, so one comparison with
// the control byte tells whether the reset is strong enough.
constexpr unsigned k_need_dictionary = 0xE0;
constexpr unsigned k_need_properties = 0xC0;
constexpr const char* k_name = "LZMA2";

// Even and odd values alternate between 2 and 3 times a power of two: 0 gives 2 << 11 = 4096, 1
// gives 3 << 11 = 6144, and 39 gives 3 GiB. 40 is special, as 4 GiB would not fit 32 bits.
std::uint64_t dictionary_size(const byte_vector& props) {
  if (props.size() < 1 || props[0] > 40) throw_damaged(k_name, "invalid properties");
  if (props[0] == 40) return 0xFFFFFFFFu;
  return std::uint64_t{2u | (props[0] & 1u)} << (props[0] / 2 + 11);
}

class lzma2_stream final : public InStream {
 public:
  lzma2_stream(std::unique_ptr<InStream> input, std::size_t window, std::uint64_t unpack_size,
               lzma_window_store* store = nullptr)
      : input_(std::move(input), k_input_size, 0),
        chunk_(k_max_packed_chunk + k_margin),
        decoder_(window, store),
        remaining_(unpack_size) {}

  std::size_t read(std::uint8_t* out, std::size_t count) override {
    return read_from_window(decoder_, remaining_, failed_, k_name, out, count,
                            [this](std::size_t want) { decode_step(want); });
  }

  // Decodes everything, handing out each step's output as read would take it: a read asks
  // for at most one step's worth, so its steps are these.
  void run(bool window_grown, const SegmentSink& sink) {
    // Room in the window limits a step, so a segment that follows the growth must start with the
    // full window to get the same steps.
    if (window_grown) decoder_.reserve_window();
    while (remaining_ > 0) {
      decode_step(k_step);
      if (!sink(decoder_.pending_data(), decoder_.pending())) return;
      decoder_.drop_pending();
    }
  }

 private:
  std::size_t read_u16() {
    const std::size_t high = input_.read_byte();
    return (high << 8) | input_.read_byte();
  }

  void start_stored_chunk(unsigned control) {
    if (control > 2) throw_damaged(k_name, "invalid chunk type");
    if (control == 1) {
      decoder_.reset_dictionary();
      // The stored bytes may now serve as history, but the next LZMA chunk still has to bring its
      // own properties. Control 2 leaves need_ as it was.
      need_ = k_need_properties;
    } else if (need_ == k_need_dictionary) {
      throw_damaged(k_name, "first chunk does not reset the dictionary");
    }
    chunk_left_ = read_u16() + 1;
    chunk_lzma_ = false;
  }

  void start_lzma_chunk(unsigned control) {
    // With need_ at 0xC0, control 0xA0 (state reset only) is refused and 0xC0 accepted. After one
    // accepted chunk need_ is 0 and any level will do.
    if (control < need_) throw_damaged(k_name, "chunk lacks a required reset");
    need_ = 0;
    // Control 0xE1 followed by 0x0003 gives 0x10000 + 3 + 1 = 65540 bytes; the largest possible
    // size is 2 MiB. The unpacked size, packed size and properties byte must be read in this
    // order.
    chunk_left_ = ((std::size_t{control} & 0x1F) << 16) + read_u16() + 1;
    const std::size_t packed = read_u16() + 1;
    const unsigned reset = (control >> 5) & 3;
    if (reset == 3) decoder_.reset_dictionary();
    if (reset >= 2) {
      lzma_properties props;
      // The limit on lc + lp keeps the literal table to at most 0x300 << 4 = 12288 entries.
      if (!parse_lzma_lclppb(input_.read_byte(), props) || props.lc + props.lp > 4) {
        throw_damaged(k_name, "invalid chunk properties");
      }
      // This also resets the state, so levels 2 and 3 need no separate call.
      decoder_.set_properties(props);
    } else if (reset == 1) {
      decoder_.reset_state();
    }
    if (packed < k_range_init_bytes) throw_damaged(k_name, "chunk too short");
    input_.read_exact(chunk_.data(), packed);
    // The buffer is reused, so bytes of an earlier, longer chunk are cleared; reads past this
    // chunk's end then see zeros.
    std::fill(chunk_.begin() + static_cast<std::ptrdiff_t>(packed), chunk_.end(), 0);
    if (!decoder_.start_range(chunk_.data())) throw_damaged(k_name, "invalid chunk start");
    chunk_in_ = chunk_.data() + k_range_init_bytes;
    chunk_end_ = chunk_.data() + packed;
    chunk_lzma_ = true;
  }

  void start_chunk() {
    const unsigned control = input_.read_byte();
    if (control == 0) throw_damaged(k_name, "stream ends before its unpacked size");
    if (control < 0x80) {
      start_stored_chunk(control);
    } else {
      start_lzma_chunk(control);
    }
    // Keeps remaining_ from wrapping below zero when a step subtracts its output.
    if (chunk_left_ > remaining_) throw_damaged(k_name, "more data than the unpacked size");
  }

  void decode_step(std::size_t want) {
    if (chunk_left_ == 0) start_chunk();
    // A full window starts again at position 0 here and forgets output not yet taken, so callers
    // must take it first. It also changes pos(), which is why limit is computed afterwards.
    const std::size_t room = decoder_.prepare_room();
    // Small requests still decode up to 1 MiB. With a new 4 MiB window and a 2 MiB chunk, the
    // first step stops at the 1 MiB first block, and the second grows the window and finishes the
    // chunk.
    const std::size_t n = std::min({room, chunk_left_, std::max(want, k_step)});
    if (!chunk_lzma_) {
      input_.read_exact(decoder_.write_ptr(), n);
      decoder_.commit(n);
    } else {
      const std::size_t limit = decoder_.pos() + n;
      if (decoder_.decode(limit, chunk_in_, chunk_end_) != lzma_decoder::stop::limit) {
        throw_damaged(k_name, "chunk data ends early");
      }
    }
    chunk_left_ -= n;
    remaining_ -= n;
    // An LZMA chunk must use up its packed bytes, leave the range coder finished and have no match
    // running into the next chunk.
    if (chunk_left_ == 0 && chunk_lzma_ &&
        (chunk_in_ != chunk_end_ || !decoder_.range_finished() || decoder_.pending_match() != 0)) {
      throw_damaged(k_name, "chunk does not end where its sizes say");
    }
  }

  input_buffer input_;
  std::vector<std::uint8_t> chunk_;
  lzma_decoder decoder_;
  std::uint64_t remaining_;
  // Unpacked bytes still to come from the current chunk; zero makes the next step read a header.
  std::size_t chunk_left_ = 0;
  bool chunk_lzma_ = false;
  const std::uint8_t* chunk_in_ = nullptr;
  const std::uint8_t* chunk_end_ = nullptr;
  unsigned need_ = k_need_dictionary;
  bool failed_ = false;
};

}  // namespace

std::uint64_t lzma2_dictionary_size(const byte_vector& props) {
  return dictionary_size(props);
}

// The window is no larger than the output: property 24 means 16 MiB, but a 1 MiB stream gets a 1
// MiB window.
std::unique_ptr<InStream> make_lzma2_decoder(std::unique_ptr<InStream> input,
                                             const byte_vector& props, std::uint64_t unpack_size) {
  return std::make_unique<lzma2_stream>(
      std::move(input), lzma_window_size(dictionary_size(props), unpack_size), unpack_size);
}

lzma2_segment_scanner::lzma2_segment_scanner(ArchiveSource& source, std::uint64_t offset,
                                             std::uint64_t packed_size, std::uint64_t unpack_size,
                                             std::size_t window, std::uint64_t min_size)
    : source_(source),
      offset_(offset),
      packed_size_(packed_size),
      unpack_size_(unpack_size),
      window_(window),
      min_size_(min_size) {}

bool lzma2_segment_scanner::step(bool& resets_dictionary) {
  // Near the end fewer than six bytes may be left; the rest stay zero, and the size check below
  // refuses a header that did not fit.
  std::uint8_t h[6] = {};
  const std::uint64_t left = packed_size_ - pos_;
  const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof h));
  if (got == 0 || !source_.read_at(offset_ + pos_, h, got)) return false;
  const unsigned control = h[0];
  std::uint64_t header = 0, packed = 0, unpacked = 0;
  if (control == 1 || control == 2) {
    if (control == 2 && need_ == k_need_dictionary) return false;
    header = 3;
    unpacked = ((std::uint64_t{h[1]} << 8) | h[2]) + 1;
    packed = unpacked;
    resets_dictionary = control == 1;
    if (control == 1) need_ = k_need_properties;
  } else if (control >= 0x80) {
    if (control < need_) return false;
    const unsigned reset = (control >> 5) & 3;
    header = reset >= 2 ? 6 : 5;
    unpacked = ((std::uint64_t{control} & 0x1F) << 16) + ((std::uint64_t{h[1]} << 8) | h[2]) + 1;
    packed = ((std::uint64_t{h[3]} << 8) | h[4]) + 1;
    if (packed < k_range_init_bytes) return false;
    if (reset >= 2) {
      lzma_properties props;
      if (!parse_lzma_lclppb(h[5], props) || props.lc + props.lp > 4) return false;
    }
    resets_dictionary = reset == 3;
    need_ = 0;
  } else {
    return false;  // the end mark before the unpacked size, or an invalid control
  }
  // Passing these checks keeps pos_ within packed_size_ and out_ within unpack_size_, so the
  // subtractions cannot wrap. On failure neither has moved.
  if (got < header || header + packed > left || unpacked > unpack_size_ - out_) return false;
  pos_ += header + packed;
  out_ += unpacked;
  // The stream's decoder takes its full window once the output after a reset passes the first
  // block.
  since_reset_ = (resets_dictionary ? 0 : since_reset_) + unpacked;
  if (window_ > lzma_first_window_block() && since_reset_ > lzma_first_window_block())
    grown_ = true;
  return true;
}

std::optional<lzma2_segment> lzma2_segment_scanner::next() {
  if (done_) return std::nullopt;
  lzma2_segment segment;
  segment.packed_begin = pos_;
  segment.unpacked_begin = out_;
  segment.window_grown = grown_;
  while (out_ < unpack_size_) {
    // Only reading a chunk's header shows that it resets the dictionary, and by then step has
    // moved past it. The saved values let the cut fall before that chunk.
    const std::uint64_t chunk_pos = pos_, chunk_out = out_, chunk_since_reset = since_reset_;
    const unsigned chunk_need = need_;
    const bool chunk_grown = grown_;
    bool resets = false;
    if (!step(resets)) {
      // The rest of the stream decodes as one, from this segment's start.
      done_ = true;
      segment.packed_end = packed_size_;
      segment.unpacked_size = unpack_size_ - segment.unpacked_begin;
      return segment;
    }
    // The minimum of 1 stops a segment's own first chunk from ending it while empty. With a
    // min_size of 4 MiB, a reset at 3 MiB is passed over and one at 5 MiB cuts.
    if (resets && chunk_out - segment.unpacked_begin >= std::max<std::uint64_t>(min_size_, 1)) {
      pos_ = chunk_pos;  // this chunk starts the next segment
      out_ = chunk_out;
      need_ = chunk_need;
      since_reset_ = chunk_since_reset;
      grown_ = chunk_grown;
      break;
    }
  }
  // For the last segment this lies before the stream's end mark, which the segment's decoder does
  // not need, as it stops at its unpacked size.
  segment.packed_end = pos_;
  segment.unpacked_size = out_ - segment.unpacked_begin;
  done_ = out_ >= unpack_size_;
  return segment;
}

void decode_lzma2_segment(std::unique_ptr<InStream> input, const lzma2_segment& segment,
                          std::size_t window, lzma_window_store* store, const SegmentSink& sink) {
  // A fresh decoder is enough because a segment starts at the stream's start or at a dictionary
  // reset. The input must already begin at packed_begin; the offsets are not applied here.
  lzma2_stream stream(std::move(input), window, segment.unpacked_size, store);
  stream.run(segment.window_grown, sink);
}

}  // namespace jev::archive
