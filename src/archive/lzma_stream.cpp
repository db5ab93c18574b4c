// The LZMA coder of a 7z folder: five property bytes (lc/lp/pb, dictionary size), then one
// range-coded stream of `unpack_size` bytes, with or without an end marker.
#include <algorithm>

#include "archive/decoders.h"
#include "archive/input_buffer.h"
#include "archive/lzma_decoder.h"

namespace jev::archive {
namespace {

// Turns a packed LZMA stream into a readable one of known size. Each read goes through
// read_from_window, which hands out bytes already in the decoder's window and calls decode_step
// only when none are pending, the state prepare_room requires. The first step feeds the range
// decoder its opening bytes; each step then moves packed input through input_ into the window and
// lowers remaining_, which ends the stream at 0.
constexpr std::size_t k_input_size = std::size_t{1} << 16;
constexpr std::size_t k_margin = 64;  // more than one symbol can read
constexpr std::size_t k_step = std::size_t{1} << 20;
constexpr const char* k_name = "LZMA";

lzma_properties parse_properties(const byte_vector& props) {
  lzma_properties result;
  if (props.size() < 5 || !parse_lzma_lclppb(props[0], result)) {
    throw_damaged(k_name, "invalid properties");
  }
  // Little-endian: the bytes 00 00 00 01 give 1 << 24, a 16 MiB dictionary.
  result.dict_size = static_cast<std::uint32_t>(props[1]) | (std::uint32_t{props[2]} << 8) |
                     (std::uint32_t{props[3]} << 16) | (std::uint32_t{props[4]} << 24);
  return result;
}

class lzma_stream final : public InStream {
 public:
  lzma_stream(std::unique_ptr<InStream> input, const lzma_properties& props,
              std::uint64_t unpack_size)
      : input_(std::move(input), k_input_size, k_margin),
        decoder_(lzma_window_size(props.dict_size, unpack_size)),
        remaining_(unpack_size) {
    decoder_.set_properties(props);
  }

  std::size_t read(std::uint8_t* out, std::size_t count) override {
    return read_from_window(decoder_, remaining_, failed_, k_name, out, count,
                            [this](std::size_t want) { decode_step(want); });
  }

 private:
  void start() {
    if (input_.fill(k_range_init_bytes) < k_range_init_bytes) throw_truncated(k_name);
    if (!decoder_.start_range(input_.data())) throw_damaged(k_name, "invalid stream start");
    input_.skip(k_range_init_bytes);
    started_ = true;
  }

  void decode_step(std::size_t want) {
    if (!started_) start();
    const std::size_t room = decoder_.prepare_room();
    // A 100-byte read with 5 MiB remaining still decodes up to 1 MiB, room permitting; later reads
    // take the rest from the window.
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>({room, remaining_, std::max(want, k_step)}));
    const std::size_t begin = decoder_.pos();
    const std::size_t limit = begin + n;
    while (decoder_.pos() < limit) {
      const std::size_t avail = input_.fill(k_margin);
      const std::uint8_t* data = input_.data();
      // Before the source ends, decoding pauses 64 bytes early so that no symbol runs out of
      // buffered input, and the loop refills: with 65536 bytes available, check is at 65472. After
      // the end no refill can come, so the last symbols may read into the margin.
      const std::uint8_t* check = input_.source_ended() ? data + avail : data + avail - k_margin;
      const std::uint8_t* in = data;
      const lzma_decoder::stop result = decoder_.decode(limit, in, check);
      const std::size_t used = static_cast<std::size_t>(in - data);
      // Using more than was available means that symbols were decoded from margin bytes, not from
      // the stream.
      if (used > avail) throw_truncated(k_name);
      input_.skip(used);
      // A marker after the last byte goes unread, since no step runs once remaining_ is 0.
      if (result == lzma_decoder::stop::end_marker) {
        throw_damaged(k_name, "end marker before the end of the data");
      }
    }
    remaining_ -= n;
  }

  input_buffer input_;
  lzma_decoder decoder_;
  std::uint64_t remaining_;
  bool started_ = false;
  bool failed_ = false;
};

}  // namespace

std::uint64_t lzma_dictionary_size(const byte_vector& props) {
  return parse_properties(props).dict_size;
}

std::unique_ptr<InStream> make_lzma_decoder(std::unique_ptr<InStream> input,
                                            const byte_vector& props, std::uint64_t unpack_size) {
  return std::make_unique<lzma_stream>(std::move(input), parse_properties(props), unpack_size);
}

}  // namespace jev::archive
