// The ARM, ARM Thumb and ARM64 branch converters: the encoder made the targets of BL (and on
// ARM64 of ADRP) absolute; these make them relative again. An optional 4-byte property gives
// the start position (little-endian), 0 otherwise.
#include "archive/decoders.h"
#include "archive/filter_stream.h"
#include "archive/input_buffer.h"

namespace jev::archive {
namespace {

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

void store_le32(std::uint8_t* p, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// ARM: BL is a word with top byte EB; its 24-bit word offset counts from the instruction + 8.
class arm_converter final : public filter_converter {
 public:
  explicit arm_converter(std::uint32_t start) : ip_(start) {}
  std::size_t convert(std::uint8_t* data, std::size_t size) override {
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4) {
      if (data[i + 3] != 0xEB) continue;
      const std::uint32_t src = (le32(data + i) & 0x00FFFFFFu) << 2;
      const std::uint32_t dest = (src - (ip_ + static_cast<std::uint32_t>(i) + 8)) >> 2;
      data[i] = static_cast<std::uint8_t>(dest);
      data[i + 1] = static_cast<std::uint8_t>(dest >> 8);
      data[i + 2] = static_cast<std::uint8_t>(dest >> 16);
    }
    ip_ += static_cast<std::uint32_t>(i);
    return i;
  }

 private:
  std::uint32_t ip_;
};

// Thumb: BL is a pair of halfwords F000+hi / F800+lo with a 22-bit halfword offset counted
// from the instruction + 4.
class armt_converter final : public filter_converter {
 public:
  explicit armt_converter(std::uint32_t start) : ip_(start) {}
  std::size_t convert(std::uint8_t* data, std::size_t size) override {
    std::size_t i = 0;
    while (i + 4 <= size) {
      if ((data[i + 1] & 0xF8) != 0xF0 || (data[i + 3] & 0xF8) != 0xF8) {
        i += 2;
        continue;
      }
      const std::uint32_t src =
          (((std::uint32_t{data[i + 1]} & 7) << 19) | (std::uint32_t{data[i]} << 11) |
           ((std::uint32_t{data[i + 3]} & 7) << 8) | data[i + 2])
          << 1;
      const std::uint32_t dest = (src - (ip_ + static_cast<std::uint32_t>(i) + 4)) >> 1;
      data[i + 1] = static_cast<std::uint8_t>(0xF0 | ((dest >> 19) & 7));
      data[i] = static_cast<std::uint8_t>(dest >> 11);
      data[i + 3] = static_cast<std::uint8_t>(0xF8 | ((dest >> 8) & 7));
      data[i + 2] = static_cast<std::uint8_t>(dest);
      i += 4;
    }
    ip_ += static_cast<std::uint32_t>(i);
    return i;
  }

 private:
  std::uint32_t ip_;
};

// ARM64: BL (26-bit word offset) and ADRP (21-bit page offset, converted only when it is
// within +-512 MiB so that ordinary data is rarely touched).
class arm64_converter final : public filter_converter {
 public:
  explicit arm64_converter(std::uint32_t start) : ip_(start) {}
  std::size_t convert(std::uint8_t* data, std::size_t size) override {
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4) {
      std::uint32_t instr = le32(data + i);
      const std::uint32_t pc = ip_ + static_cast<std::uint32_t>(i);
      if ((instr >> 26) == 0x25) {
        instr = 0x94000000u | ((instr - (pc >> 2)) & 0x03FFFFFFu);
        store_le32(data + i, instr);
      } else if ((instr & 0x9F000000u) == 0x90000000u) {
        const std::uint32_t src = ((instr >> 29) & 3) | ((instr >> 3) & 0x001FFFFCu);
        if (((src + 0x00020000u) & 0x001C0000u) != 0) continue;
        const std::uint32_t dest = src - (pc >> 12);
        instr &= 0x9000001Fu;
        instr |= (dest & 3) << 29;
        instr |= (dest & 0x0003FFFCu) << 3;
        instr |= (0u - (dest & 0x00020000u)) & 0x00E00000u;
        store_le32(data + i, instr);
      }
    }
    ip_ += static_cast<std::uint32_t>(i);
    return i;
  }

 private:
  std::uint32_t ip_;
};

std::uint32_t start_offset(const byte_vector& props, const char* name) {
  if (props.empty()) return 0;
  if (props.size() != 4) throw_damaged(name, "invalid properties");
  return le32(props.data());
}

}  // namespace

std::unique_ptr<InStream> make_branch_decoder(branch_arch arch, std::unique_ptr<InStream> input,
                                              const byte_vector& props, std::uint64_t unpack_size) {
  switch (arch) {
    case branch_arch::arm:
      return make_filter_stream(std::move(input),
                                std::make_unique<arm_converter>(start_offset(props, "ARM")),
                                unpack_size, "ARM");
    case branch_arch::armt:
      return make_filter_stream(std::move(input),
                                std::make_unique<armt_converter>(start_offset(props, "ARMT")),
                                unpack_size, "ARMT");
    case branch_arch::arm64:
      break;
  }
  return make_filter_stream(std::move(input),
                            std::make_unique<arm64_converter>(start_offset(props, "ARM64")),
                            unpack_size, "ARM64");
}

}  // namespace jev::archive
