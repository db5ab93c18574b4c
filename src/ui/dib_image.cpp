// Device-independent bitmap bytes and their BMP file form, plus the icon picture built on
// them. All numbers in the headers are little-endian.
#include "ui/dib_image.h"

#include <algorithm>
#include <array>

namespace jev::ui {
namespace {

constexpr int k_info_header_size = 40;
constexpr int k_file_header_size = 14;

void put_u32(DibImage::Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void put_u16(DibImage::Bytes& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Palette entry `i`: blue, green, red, 0. The palette is sized beforehand.
void set_entry(DibImage::Bytes& palette, std::size_t i, int r, int g, int b) {
  palette[4 * i] = static_cast<std::uint8_t>(b);
  palette[4 * i + 1] = static_cast<std::uint8_t>(g);
  palette[4 * i + 2] = static_cast<std::uint8_t>(r);
  palette[4 * i + 3] = 0;
}

// The 16 standard colours in the order of the system palette.
constexpr std::array<std::array<std::uint8_t, 3>, 16> k_colours_16 = {{
    {0x00, 0x00, 0x00},
    {0x80, 0x00, 0x00},
    {0x00, 0x80, 0x00},
    {0x80, 0x80, 0x00},
    {0x00, 0x00, 0x80},
    {0x80, 0x00, 0x80},
    {0x00, 0x80, 0x80},
    {0x80, 0x80, 0x80},
    {0xC0, 0xC0, 0xC0},
    {0xFF, 0x00, 0x00},
    {0x00, 0xFF, 0x00},
    {0xFF, 0xFF, 0x00},
    {0x00, 0x00, 0xFF},
    {0xFF, 0x00, 0xFF},
    {0x00, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF},
}};

}  // namespace

DibImage::DibImage() : palette_2_(8, 0), palette_16_(64, 0), palette_256_(1024, 0) {
  set_entry(palette_2_, 1, 0xFF, 0xFF, 0xFF);
  for (std::size_t i = 0; i < k_colours_16.size(); ++i) {
    const auto& c = k_colours_16[i];
    set_entry(palette_16_, i, c[0], c[1], c[2]);
    set_entry(palette_256_, i, c[0], c[1], c[2]);
  }
  // 256 colours: the 16 standard ones, a 6 x 6 x 6 colour cube and 24 greys.
  std::size_t i = k_colours_16.size();
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) set_entry(palette_256_, i++, r * 51, g * 51, b * 51);
    }
  }
  for (int k = 0; k < 24; ++k, ++i) set_entry(palette_256_, i, 8 + k * 10, 8 + k * 10, 8 + k * 10);
}

int DibImage::palette_entries_for(int bits) {
  switch (bits) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    case 16:
    case 24:
    case 32:
      return 0;
    default:
      return -1;
  }
}

std::uint32_t DibImage::header_field(std::size_t offset, std::size_t size) const {
  if (image_.size() < k_info_header_size) return 0;
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < size; ++i) v |= std::uint32_t{image_[offset + i]} << (8 * i);
  return v;
}

int DibImage::width() const {
  return static_cast<int>(header_field(4, 4));
}
int DibImage::height() const {
  return static_cast<int>(header_field(8, 4));
}
int DibImage::bits_per_pixel() const {
  return static_cast<int>(header_field(14, 2));
}

// Info header: size 40, width, height (positive: bottom-up), planes 1, bits per pixel, and
// zero for compression, image size, both resolutions and both colour counts.
bool DibImage::create(int width, int height, int bits) {
  const int entries = palette_entries_for(bits);
  if (entries < 0 || width <= 0 || height <= 0) return false;
  const std::size_t pixels =
      static_cast<std::size_t>(row_length_for(width * bits)) * static_cast<std::size_t>(height);
  Bytes image(k_info_header_size + 4 * static_cast<std::size_t>(entries) + pixels, 0);
  put_u32(image, 0, k_info_header_size);
  put_u32(image, 4, static_cast<std::uint32_t>(width));
  put_u32(image, 8, static_cast<std::uint32_t>(height));
  put_u16(image, 12, 1);
  put_u16(image, 14, static_cast<std::uint16_t>(bits));
  const Bytes* palette = bits == 1 ? &palette_2_ : bits == 4 ? &palette_16_ : &palette_256_;
  if (entries > 0) std::copy(palette->begin(), palette->end(), image.begin() + k_info_header_size);
  image_ = std::move(image);
  return true;
}

bool DibImage::set_pixels(const Bytes& pixels) {
  if (image_.empty() || pixels.size() != static_cast<std::size_t>(pixel_data_size())) {
    return false;
  }
  std::copy(pixels.begin(), pixels.end(),
            image_.end() - static_cast<std::ptrdiff_t>(pixels.size()));
  return true;
}

// File header: "BM", the file size, four zero bytes, the offset of the pixel rows.
DibImage::Bytes DibImage::to_bmp_file() const {
  Bytes file(k_file_header_size + image_.size(), 0);
  file[0] = 'B';
  file[1] = 'M';
  put_u32(file, 2, static_cast<std::uint32_t>(file.size()));
  put_u32(file, 10,
          static_cast<std::uint32_t>(k_file_header_size + k_info_header_size +
                                     std::max(palette_size(), 0)));
  std::copy(image_.begin(), image_.end(), file.begin() + k_file_header_size);
  return file;
}

DibImage::Bytes file_icon_picture(platform::WindowSystem& windows, const std::string& path,
                                  std::optional<std::uint32_t> back_colour) {
  constexpr int k_size = 48;
  auto pixels = windows.draw_file_icon(path, k_size, k_size, back_colour.value_or(0xFFFFFF));
  DibImage dib;
  if (!pixels || !dib.create(k_size, k_size, 32) || !dib.set_pixels(*pixels)) return {};
  return dib.to_bmp_file();
}

}  // namespace jev::ui
