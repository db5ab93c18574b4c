// The bitmap bytes of the icon picture: header fields, palettes, row lengths and the BMP file
// framing, byte by byte.
#include "ui/dib_image.h"

#include <gtest/gtest.h>

#include "platform/fake/ui_fake_windows.h"

namespace jev::ui {
namespace {

std::uint32_t u32(const DibImage::Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

TEST(DibImage, IconPictureAt32BitsIsAPlainBmpFile) {
  platform::fake::FakeWindowSystem windows;
  const auto file = file_icon_picture(windows, "C:\\nothing.exe");
  ASSERT_EQ(file.size(), 9270u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(u32(file, 2), 9270u);
  EXPECT_EQ(u32(file, 6), 0u);
  EXPECT_EQ(u32(file, 10), 54u);
  // Info header: size, width, height, planes and bits, then six zero fields.
  EXPECT_EQ(u32(file, 14), 40u);
  EXPECT_EQ(u32(file, 18), 48u);
  EXPECT_EQ(u32(file, 22), 48u);
  EXPECT_EQ(u32(file, 26), 1u | 32u << 16);
  for (std::size_t at = 30; at < 54; at += 4) EXPECT_EQ(u32(file, at), 0u) << at;
  // An unknown file draws as a white rectangle.
  EXPECT_EQ(u32(file, 54), 0x00FFFFFFu);
  EXPECT_EQ(u32(file, 9266), 0x00FFFFFFu);
  EXPECT_EQ(windows.icon_requests, std::vector<std::string>{"C:\\nothing.exe"});
}

TEST(DibImage, IconPictureTakesTheBackgroundColour) {
  platform::fake::FakeWindowSystem windows;
  const auto file = file_icon_picture(windows, "x", 0x00332211);  // 0x00BBGGRR
  ASSERT_EQ(file.size(), 9270u);
  EXPECT_EQ(file[54], 0x33);  // blue
  EXPECT_EQ(file[55], 0x22);  // green
  EXPECT_EQ(file[56], 0x11);  // red
}

TEST(DibImage, PaletteSizesAndRowLengthsByBitCount) {
  const struct {
    int bits, entries, row_of_width_3;
  } cases[] = {{1, 2, 4}, {4, 16, 4}, {8, 256, 4}, {16, 0, 8}, {24, 0, 12}, {32, 0, 12}};
  for (const auto& c : cases) {
    DibImage dib;
    ASSERT_TRUE(dib.create(3, 2, c.bits)) << c.bits;
    EXPECT_EQ(dib.palette_entries(), c.entries) << c.bits;
    EXPECT_EQ(dib.row_length(), c.row_of_width_3) << c.bits;
    EXPECT_EQ(dib.image().size(), 40u + 4u * c.entries + 2u * c.row_of_width_3) << c.bits;
    const auto file = dib.to_bmp_file();
    EXPECT_EQ(u32(file, 10), 54u + 4u * c.entries) << c.bits;
    EXPECT_EQ(u32(file, 2), file.size()) << c.bits;
  }
  EXPECT_EQ(DibImage::row_length_for(33), 8);
  EXPECT_EQ(DibImage::palette_entries_for(2), -1);
}

TEST(DibImage, InvalidBitCountOrSizeLeavesTheImageAlone) {
  DibImage dib;
  for (int bits : {0, 2, 12, 64}) EXPECT_FALSE(dib.create(4, 4, bits)) << bits;
  EXPECT_FALSE(dib.create(0, 4, 32));
  EXPECT_TRUE(dib.empty());
  EXPECT_FALSE(dib.set_pixels({1, 2, 3}));
  ASSERT_TRUE(dib.create(1, 1, 32));
  EXPECT_FALSE(dib.set_pixels({1, 2, 3})) << "byte count differs from the pixel area";
}

TEST(DibImage, PalettesInSystemOrder) {
  DibImage dib;
  EXPECT_EQ(dib.palette_2(), (DibImage::Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}));
  const auto& p16 = dib.palette_16();
  ASSERT_EQ(p16.size(), 64u);
  auto entry = [&](int i) { return u32(p16, 4 * static_cast<std::size_t>(i)); };
  // Entries read as 0x00RRGGBB from their blue, green, red, 0 bytes.
  const std::uint32_t expected[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                      0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                      0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(entry(i), expected[i]) << i;
  EXPECT_EQ(dib.palette_256().size(), 1024u);
  // Images of 4 bits per pixel carry the 16 colours right after the header.
  ASSERT_TRUE(dib.create(2, 2, 4));
  EXPECT_TRUE(std::equal(p16.begin(), p16.end(), dib.image().begin() + 40));
}

}  // namespace
}  // namespace jev::ui
