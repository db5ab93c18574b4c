// Clearing the certificate directory entry of an image copy: PE32 and PE32+ headers lose just
// those eight bytes; anything that is not a PE image with such an entry stays as it is.
#include "package/image_certificate.h"

#include <gtest/gtest.h>

#include <string>

namespace jev::package {
namespace {

// A header-only image: "MZ", the PE header at 0x40, an optional header of `magic` with
// `directories` entries, every directory byte 0x5A.
Bytes header_image(std::uint16_t magic, std::uint32_t directories) {
  const std::size_t count_at = magic == 0x20B ? 108 : 92;
  Bytes image(0x58 + count_at + 4 + 8 * 16 + 16, 0x5A);
  image[0] = 'M';
  image[1] = 'Z';
  image[0x3C] = 0x40;
  image[0x3D] = image[0x3E] = image[0x3F] = 0;
  image[0x40] = 'P';
  image[0x41] = 'E';
  image[0x42] = image[0x43] = 0;
  const std::size_t optional_size = count_at + 4 + 8 * directories;
  image[0x54] = static_cast<std::uint8_t>(optional_size & 0xFF);
  image[0x55] = static_cast<std::uint8_t>(optional_size >> 8);
  image[0x58] = static_cast<std::uint8_t>(magic & 0xFF);
  image[0x59] = static_cast<std::uint8_t>(magic >> 8);
  for (int i = 0; i < 4; ++i) {
    image[0x58 + count_at + i] = static_cast<std::uint8_t>((directories >> (8 * i)) & 0xFF);
  }
  return image;
}

TEST(ImageCertificate, TheEntryIsClearedInBothHeaderForms) {
  for (std::uint16_t magic : {0x10B, 0x20B}) {
    Bytes image = header_image(magic, 16);
    const std::size_t entry = 0x58 + (magic == 0x20B ? 112 : 96) + 8 * 4;
    Bytes expected = image;
    std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(entry), 8, 0);
    EXPECT_TRUE(clear_certificate_entry(image)) << magic;
    EXPECT_EQ(image, expected) << magic;
  }
}

TEST(ImageCertificate, AnythingElseIsLeftAlone) {
  struct Case {
    const char* name;
    Bytes image;
  };
  Bytes no_mz = header_image(0x10B, 16);
  no_mz[0] = 'X';
  Bytes no_pe = header_image(0x10B, 16);
  no_pe[0x41] = 'X';
  Bytes far_pe = header_image(0x10B, 16);
  far_pe[0x3F] = 0x7F;
  Bytes rom = header_image(0x107, 16);
  Bytes cut = header_image(0x20B, 16);
  cut.resize(0x58 + 112 + 8 * 4 + 4);
  const Case cases[] = {
      {"empty", {}},
      {"no MZ", no_mz},
      {"no PE signature", no_pe},
      {"PE header beyond the end", far_pe},
      {"unknown optional header", rom},
      {"four directories only", header_image(0x10B, 4)},
      {"cut inside the entry", cut},
  };
  for (const Case& c : cases) {
    Bytes image = c.image;
    EXPECT_FALSE(clear_certificate_entry(image)) << c.name;
    EXPECT_EQ(image, c.image) << c.name;
  }
}

}  // namespace
}  // namespace jev::package
