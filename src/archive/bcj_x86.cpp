// The x86 branch converter (BCJ): the encoder turned the relative targets of CALL (E8) and
// JMP (E9) into absolute ones where the instruction looked real; this turns them back. Whether
// an E8/E9 counts depends on the E8/E9 bytes seen in the four bytes before it (a bit mask).
#include "archive/decoders.h"
#include "archive/filter_stream.h"

namespace jev::archive {
namespace {

constexpr bool k_mask_allowed[8] = {true, true, true, false, true, false, false, false};
constexpr unsigned k_mask_to_byte[8] = {0, 1, 2, 2, 3, 3, 3, 3};
constexpr std::size_t k_instruction = 5;

// The top byte of a plausible 32-bit displacement.
bool is_sign_byte(std::uint8_t b) {
  return b == 0x00 || b == 0xFF;
}

class bcj_x86_converter final : public filter_converter {
 public:
  std::size_t convert(std::uint8_t* data, std::size_t size) override {
    if (size < k_instruction) return 0;
    std::uint32_t mask = mask_;
    std::uint32_t last = last_;
    if (ip_ - last > k_instruction) last = ip_ - k_instruction;
    std::size_t i = 0;
    for (; i + k_instruction <= size; ++i) {
      if ((data[i] & 0xFE) != 0xE8) continue;
      const std::uint32_t here = ip_ + static_cast<std::uint32_t>(i);
      const std::uint32_t gap = here - last;
      last = here;
      if (gap > k_instruction) {
        mask = 0;
      } else {
        for (std::uint32_t k = 0; k < gap; ++k) mask = (mask & 0x77) << 1;
      }
      const std::uint8_t top = data[i + 4];
      if (is_sign_byte(top) && k_mask_allowed[(mask >> 1) & 7] && (mask >> 1) < 0x10) {
        store(data + i + 1, target(data + i + 1, here, mask));
        i += k_instruction - 1;
        mask = 0;
      } else {
        mask |= 1;
        if (is_sign_byte(top)) mask |= 0x10;
      }
    }
    mask_ = mask;
    last_ = last;
    ip_ += static_cast<std::uint32_t>(i);
    return i;
  }

 private:
  static std::uint32_t target(const std::uint8_t* p, std::uint32_t here, std::uint32_t mask) {
    std::uint32_t src = le32(p);
    std::uint32_t dest;
    for (;;) {
      dest = src - (here + static_cast<std::uint32_t>(k_instruction));
      if (mask == 0) break;
      // mask is even and below 0x20 here, so the byte index is 1..3.
      const unsigned shift = 24 - k_mask_to_byte[mask >> 1] * 8;
      if (!is_sign_byte(static_cast<std::uint8_t>(dest >> shift))) break;
      src = dest ^ ((1u << (shift + 8)) - 1);
    }
    // Bits 25..31 follow bit 24, so the top byte is 00 or FF again.
    return (dest & 0x01FFFFFFu) | ((dest & 0x01000000u) ? 0xFE000000u : 0);
  }

  static std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
  }

  static void store(std::uint8_t* p, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
  }

  std::uint32_t ip_ = 0;                                    // stream position of data[0]
  std::uint32_t last_ = 0u - std::uint32_t{k_instruction};  // position of the last E8/E9
  std::uint32_t mask_ = 0;
};

}  // namespace

std::unique_ptr<InStream> make_bcj_x86_decoder(std::unique_ptr<InStream> input,
                                               std::uint64_t unpack_size) {
  return make_filter_stream(std::move(input), std::make_unique<bcj_x86_converter>(), unpack_size,
                            "BCJ");
}

}  // namespace jev::archive
