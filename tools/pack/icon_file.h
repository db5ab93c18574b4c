// An .ico file checked and turned into the image resources that carry it: one RT_ICON per size
// and the RT_GROUP_ICON that lists them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jev::tools {

// One picture of an icon: its directory entry's fields and its bytes (a PNG stream or a DIB
// with its BITMAPINFOHEADER). Width and height 0 stand for 256.
struct IconPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t colours = 0;
  std::uint32_t planes = 0;
  std::uint32_t bit_count = 0;
  std::string data;
};

// The pictures of the .ico file `bytes`; nullopt with `error` saying what is wrong when it is
// not an icon file (a cursor, no pictures, an entry outside the file, a picture that is
// neither PNG nor a bitmap, two pictures of the same size and colour depth).
std::optional<std::vector<IconPicture>> read_icon_file(std::string_view bytes, std::string& error);

// The RT_GROUP_ICON bytes for `pictures` stored as RT_ICON ids first_id, first_id + 1, ...
std::string icon_group(const std::vector<IconPicture>& pictures, std::uint32_t first_id);

// "16, 32, 48 and 256 pixels" for the summary.
std::string describe_icon_sizes(const std::vector<IconPicture>& pictures);

}  // namespace jev::tools
