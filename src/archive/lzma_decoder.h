// The LZMA symbol decoder with its sliding window, shared by the LZMA and LZMA2 streams.
// Output is decoded into the window in large steps and then copied out by the stream's read;
// the window starts with one megabyte and takes its full size only once the output passes
// that, so a small output never allocates a large dictionary.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "archive/input_buffer.h"
#include "archive/range_decoder.h"

namespace jev::archive {

// The literal context, position and dictionary parameters of an LZMA stream.
struct lzma_properties {
  unsigned lc = 3;  // literal context bits, 0..8
  unsigned lp = 0;  // literal position bits, 0..4
  unsigned pb = 2;  // position bits, 0..4
  std::uint32_t dict_size = 1u << 24;
};

// Splits the lc/lp/pb byte; false when it is out of range.
bool parse_lzma_lclppb(std::uint8_t value, lzma_properties& props);

// Largest window the decoders allocate, in bytes.
std::size_t max_lzma_window();

// The first allocation of a window larger than it; the rest follows once the output passes it.
std::size_t lzma_first_window_block();

// The window needed for a dictionary of `dict_size` and an output of `unpack_size` bytes;
// throws DecodeError(unsupported) above max_lzma_window().
std::size_t lzma_window_size(std::uint64_t dict_size, std::uint64_t unpack_size);

// A whole window kept after its decoder, for the next decoder on the same thread: the parts of
// a stream that one decoding thread takes in turn then reuse its pages instead of faulting in
// a fresh window each (the system zeroes every new page first).
struct lzma_window_store {
  std::unique_ptr<std::uint8_t[]> window;
  std::size_t size = 0;
};

class lzma_decoder {
 public:
  enum class stop { limit, input, end_marker };

  // With a `store`, the whole window comes from it when it holds one that is large enough, and
  // goes back to it when the decoder ends.
  explicit lzma_decoder(std::size_t window_size, lzma_window_store* store = nullptr);
  ~lzma_decoder();
  lzma_decoder(const lzma_decoder&) = delete;
  lzma_decoder& operator=(const lzma_decoder&) = delete;

  // New lc/lp/pb; resets the coding state.
  void set_properties(const lzma_properties& props);
  // Probabilities, state and repeated distances back to their start values.
  void reset_state();
  // Forgets the window contents; only when all output has been taken.
  void reset_dictionary();
  // Starts the range decoder on five bytes; false when they cannot start a stream.
  bool start_range(const std::uint8_t* data);
  bool range_finished() const { return code_ == 0; }
  // Bytes of a match cut off at the last limit, still to be copied.
  std::uint32_t pending_match() const { return rem_len_; }

  // Decodes until the window position reaches `limit`, an end marker, or `in` passes
  // `in_check` (the caller guarantees 64 readable bytes at any position up to in_check).
  // Throws DecodeError(damaged) on a distance outside the window.
  stop decode(std::size_t limit, const std::uint8_t*& in, const std::uint8_t* in_check);

  // Allocates the whole window now, as a decoder does once its output passes the first block.
  void reserve_window();
  // Room to decode into at pos(); grows or wraps the window. Only when pending() is 0.
  std::size_t prepare_room();
  std::size_t pos() const { return pos_; }
  std::uint8_t* write_ptr() { return win_.get() + pos_; }
  // Accounts for `count` bytes stored at write_ptr() by the caller (an uncompressed chunk).
  void commit(std::size_t count);

  std::size_t pending() const { return pos_ - out_pos_; }
  std::size_t take(std::uint8_t* out, std::size_t count);
  // The pending bytes in place (pending() of them), and their removal once used.
  const std::uint8_t* pending_data() const { return win_.get() + out_pos_; }
  void drop_pending() { out_pos_ = pos_; }

 private:
  struct len_probs {
    std::uint16_t choice;
    std::uint16_t choice2;
    std::uint16_t low[16][8];
    std::uint16_t mid[16][8];
    std::uint16_t high[256];
  };
  struct probs {
    std::uint16_t is_match[12][16];
    std::uint16_t is_rep[12];
    std::uint16_t is_rep0[12];
    std::uint16_t is_rep1[12];
    std::uint16_t is_rep2[12];
    std::uint16_t is_rep0_long[12][16];
    std::uint16_t pos_slot[4][64];
    std::uint16_t pos_special[128];
    std::uint16_t align[16];
    len_probs match_len;
    len_probs rep_len;
  };

  // Inlined into decode so that the range coder stays in registers.
  [[gnu::always_inline]] inline unsigned decode_len(range_decoder& rc, len_probs& p,
                                                    unsigned pos_state);
  [[gnu::always_inline]] inline std::uint32_t decode_distance(range_decoder& rc, unsigned len);
  void grow();

  std::unique_ptr<std::uint8_t[]> win_;
  std::size_t win_size_;       // the full window
  std::size_t cap_ = 0;        // allocated so far (grows until win_size_)
  std::size_t allocated_ = 0;  // the size of win_'s allocation (more than cap_ when stored)
  lzma_window_store* store_;
  std::size_t pos_ = 0;
  std::size_t out_pos_ = 0;
  bool wrapped_ = false;
  std::uint64_t total_ = 0;  // bytes since the last dictionary reset, up to pos_

  probs probs_{};
  std::vector<std::uint16_t> literal_;
  lzma_properties props_;
  unsigned state_ = 0;
  std::uint32_t rep_[4] = {0, 0, 0, 0};
  std::uint32_t rem_len_ = 0;
  std::uint32_t range_ = 0;
  std::uint32_t code_ = 0;
};

// The read loop of the LZMA and LZMA2 streams: hands out what the window holds and runs
// `decode_step(wanted)` until `count` bytes are out or `remaining` reaches 0. Any failure marks
// the stream `failed`, so a later read cannot continue from a broken state.
template <typename DecodeStep>
std::size_t read_from_window(lzma_decoder& decoder, const std::uint64_t& remaining, bool& failed,
                             const char* name, std::uint8_t* out, std::size_t count,
                             DecodeStep decode_step) {
  if (failed) throw_damaged(name, "stream used after an error");
  std::size_t done = 0;
  try {
    while (done < count) {
      if (decoder.pending() > 0) {
        done += decoder.take(out + done, count - done);
      } else if (remaining == 0) {
        break;
      } else {
        decode_step(count - done);
      }
    }
  } catch (...) {
    failed = true;
    throw;
  }
  return done;
}

}  // namespace jev::archive
