// The BCJ2 decoder: x86 code split by the encoder into four streams. The main stream holds
// everything except the 32-bit targets of converted CALL (E8) and JMP/Jcc (E9, 0F 8x)
// instructions; those come big-endian and absolute from the call and jump streams. Whether an
// opcode was converted is one range-coded bit, with a probability per previous byte for E8,
// one for E9 and one for Jcc.
#include <algorithm>

#include "archive/decoders.h"
#include "archive/input_buffer.h"
#include "archive/range_decoder.h"

namespace jev::archive {
namespace {

constexpr std::size_t k_buffer = std::size_t{1} << 16;
constexpr const char* k_name = "BCJ2";

bool is_jump(std::uint8_t prev, std::uint8_t b) {
  return (b & 0xFE) == 0xE8 || (prev == 0x0F && (b & 0xF0) == 0x80);
}

class bcj2_stream final : public InStream {
 public:
  bcj2_stream(std::vector<std::unique_ptr<InStream>> inputs, std::uint64_t unpack_size)
      : main_(std::move(inputs[0]), k_buffer, 0),
        call_(std::move(inputs[1]), k_buffer, 0),
        jump_(std::move(inputs[2]), k_buffer, 0),
        rc_(std::move(inputs[3]), k_buffer, 0),
        remaining_(unpack_size) {
    std::fill(std::begin(probs_), std::end(probs_), k_prob_init);
  }

  std::size_t read(std::uint8_t* out, std::size_t count) override {
    if (!started_ && remaining_ > 0) start();
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, remaining_));
    std::size_t done = 0;
    while (done < count) {
      if (held_ < 4) {
        out[done++] = address_[held_++];
        continue;
      }
      done += copy_main(out + done, count - done, remaining_ - done);
    }
    remaining_ -= done;
    return done;
  }

 private:
  void start() {
    std::uint8_t head[k_range_init_bytes];
    rc_.read_exact(head, sizeof head);
    range_decoder init{};
    if (!init.init(head) || init.code == 0xFFFFFFFFu) throw_damaged(k_name, "invalid stream start");
    range_ = init.range;
    code_ = init.code;
    started_ = true;
  }

  // Copies main-stream bytes up to and including the next branch opcode, then handles it.
  // `left` is the whole output still owed, `count` <= left of it fits in `out`.
  std::size_t copy_main(std::uint8_t* out, std::size_t count, std::uint64_t left) {
    const std::size_t avail = std::min(main_.fill(1), count);
    if (avail == 0) throw_truncated(k_name);
    const std::uint8_t* src = main_.data();
    std::uint8_t prev = prev_;
    std::size_t i = 0;
    bool opcode = false;
    while (i < avail) {
      const std::uint8_t b = src[i];
      out[i++] = b;
      if (is_jump(prev, b)) {
        opcode = true;
        break;
      }
      prev = b;
    }
    main_.skip(i);
    ip_ += static_cast<std::uint32_t>(i);
    if (!opcode) {
      prev_ = prev;
      return i;
    }
    const std::uint8_t b = out[i - 1];
    // An opcode as the very last byte carries no bit.
    if (left == i || !take_bit(b, prev)) {
      prev_ = b;
      return i;
    }
    read_address(b == 0xE8 ? call_ : jump_);
    return i;
  }

  bool take_bit(std::uint8_t opcode, std::uint8_t prev) {
    std::uint16_t& prob = opcode == 0xE8 ? probs_[prev] : probs_[opcode == 0xE9 ? 256 : 257];
    if (range_ < k_range_top) {
      range_ <<= 8;
      code_ = (code_ << 8) | rc_.read_byte();
    }
    const std::uint32_t bound = (range_ >> k_prob_bits) * prob;
    if (code_ < bound) {
      range_ = bound;
      prob = static_cast<std::uint16_t>(prob + (((1u << k_prob_bits) - prob) >> k_prob_move_bits));
      return false;
    }
    range_ -= bound;
    code_ -= bound;
    prob = static_cast<std::uint16_t>(prob - (prob >> k_prob_move_bits));
    return true;
  }

  void read_address(input_buffer& from) {
    std::uint8_t be[4];
    from.read_exact(be, 4);
    ip_ += 4;
    const std::uint32_t dest = ((std::uint32_t{be[0]} << 24) | (std::uint32_t{be[1]} << 16) |
                                (std::uint32_t{be[2]} << 8) | be[3]) -
                               ip_;
    for (int k = 0; k < 4; ++k) address_[k] = static_cast<std::uint8_t>(dest >> (8 * k));
    held_ = 0;
    prev_ = address_[3];
  }

  input_buffer main_, call_, jump_, rc_;
  std::uint16_t probs_[258];
  std::uint32_t range_ = 0;
  std::uint32_t code_ = 0;
  std::uint32_t ip_ = 0;  // output position, modulo 2^32
  std::uint8_t prev_ = 0;
  std::uint8_t address_[4] = {};
  unsigned held_ = 4;  // next byte of address_ to hand out; 4 when none
  std::uint64_t remaining_;
  bool started_ = false;
};

}  // namespace

std::unique_ptr<InStream> make_bcj2_decoder(std::vector<std::unique_ptr<InStream>> inputs,
                                            std::uint64_t unpack_size) {
  return std::make_unique<bcj2_stream>(std::move(inputs), unpack_size);
}

}  // namespace jev::archive
