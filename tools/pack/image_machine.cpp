// The machine field of a PE image's file header.
#include "image_machine.h"

#include <cstdint>
#include <fstream>

#include "host_path.h"
#include "pe_layout.h"

namespace jev::tools {
namespace {

constexpr std::uint16_t k_machine_x86 = 0x014C;
constexpr std::uint16_t k_machine_x64 = 0x8664;
constexpr std::uint16_t k_machine_arm64 = 0xAA64;

}  // namespace

int image_bits(std::string_view image) {
  if (image.size() < 0x40 || !image.starts_with("MZ")) return 0;
  // e_lfanew: where the "PE\0\0" signature and the file header's machine field stand.
  const std::uint32_t pe = le32(image, 0x3C);
  if (pe > image.size() || image.size() - pe < 6) return 0;
  if (image.substr(pe, 4) != std::string_view("PE\0\0", 4)) return 0;
  switch (le16(image, pe + 4)) {
    case k_machine_x86:
      return 32;
    case k_machine_x64:
    case k_machine_arm64:
      return 64;
    default:
      return 0;
  }
}

int image_file_bits(const std::string& path) {
  std::ifstream in(host_path(path), std::ios::binary);
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return image_bits(head);
}

}  // namespace jev::tools
