// A device-independent bitmap held as bytes: the 40-byte info header, the palette (1, 4 and 8
// bits per pixel) and the pixel rows bottom-up; serialised as a BMP file. The wizard uses it to
// hand the program's icon to a picture control, which takes image-file bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace jev::ui {

class DibImage {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // Builds the 2-, 16- and 256-entry palettes; the image stays empty.
  DibImage();

  // Makes a zeroed image; false (image unchanged) for a bit count other than 1, 4, 8, 16, 24
  // or 32, or a size that is not positive.
  bool create(int width, int height, int bits);
  // Copies `pixels` (bottom-up rows of this image's layout) into the pixel area; false when
  // the image is empty or the byte count differs from pixel_data_size().
  bool set_pixels(const Bytes& pixels);

  bool empty() const { return image_.empty(); }
  int width() const;
  int height() const;
  int bits_per_pixel() const;
  // Bytes per pixel row of this image, padded to 4 bytes.
  int row_length() const { return row_length_for(width() * bits_per_pixel()); }
  static int row_length_for(int bits_per_row) { return (bits_per_row + 31) / 32 * 4; }
  int pixel_data_size() const { return height() * row_length(); }
  // Palette entries for the header's bit count: 2, 16, 256 or 0; -1 for an invalid count.
  int palette_entries() const { return palette_entries_for(bits_per_pixel()); }
  static int palette_entries_for(int bits);
  int palette_size() const { return palette_entries() > 0 ? palette_entries() * 4 : 0; }

  // Header, palette and pixels, as held.
  const Bytes& image() const { return image_; }
  // The whole BMP file: the 14-byte file header followed by image().
  Bytes to_bmp_file() const;

  const Bytes& palette_2() const { return palette_2_; }
  const Bytes& palette_16() const { return palette_16_; }
  const Bytes& palette_256() const { return palette_256_; }

 private:
  std::uint32_t header_field(std::size_t offset, std::size_t size) const;

  Bytes palette_2_;
  Bytes palette_16_;
  Bytes palette_256_;
  Bytes image_;
};

// The shell's icon of the file at `path`, 48 x 48 on `back_colour` (0x00BBGGRR; white when
// absent), as BMP file bytes at 32 bits per pixel. Empty when nothing could be drawn.
DibImage::Bytes file_icon_picture(platform::WindowSystem& windows, const std::string& path,
                                  std::optional<std::uint32_t> back_colour = std::nullopt);

}  // namespace jev::ui
