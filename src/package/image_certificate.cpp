// Clearing the certificate directory entry of an image copy.
//
// Layout (little-endian): +0x3C u32 offset of "PE\0\0"; behind it the 20-byte COFF header
// (+16 u16 optional header size), then the optional header: +0 u16 magic (0x10B PE32, 0x20B
// PE32+), the directory count at +92 / +108 and the 8-byte directories behind it; entry 4 is
// the certificate table (file offset, size).
#include "package/image_certificate.h"

#include <algorithm>

namespace jev::package {

namespace {

std::uint32_t le(const Bytes& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + i];
  return value;
}

}  // namespace

bool clear_certificate_entry(Bytes& image) {
  constexpr std::uint32_t k_certificates = 4;
  if (image.size() < 0x40 || image[0] != 'M' || image[1] != 'Z') return false;
  const std::size_t pe = le(image, 0x3C, 4);
  if (pe > image.size() || image.size() - pe < 26 || le(image, pe, 4) != 0x4550) return false;
  const std::size_t optional = pe + 24;
  const std::size_t optional_size = le(image, pe + 20, 2);
  const std::uint32_t magic = le(image, optional, 2);
  const std::size_t count_at = magic == 0x20B ? 108 : 92;
  const std::size_t entry = count_at + 4 + 8 * k_certificates;
  if ((magic != 0x10B && magic != 0x20B) || optional_size < entry + 8 ||
      image.size() - optional < entry + 8 || le(image, optional + count_at, 4) <= k_certificates) {
    return false;
  }
  std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(optional + entry), 8, 0);
  return true;
}

}  // namespace jev::package
