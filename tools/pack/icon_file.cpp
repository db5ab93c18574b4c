// .ico reading and the icon group resource.
//
// .ico layout (little-endian): u16 reserved 0, u16 type (1 icon, 2 cursor), u16 count, then
// 16-byte entries: u8 width, u8 height, u8 colours, u8 reserved, u16 planes, u16 bit count,
// u32 size, u32 file offset of the picture. The group resource has the same header with
// 14-byte entries: the first 12 bytes alike, then u16 RT_ICON id in place of the offset.
#include "icon_file.h"

#include <set>
#include <tuple>

#include "pe_layout.h"

namespace jev::tools {

namespace {

constexpr std::string_view k_png_signature = "\x89PNG\r\n\x1A\n";

std::string size_name(const IconPicture& p) {
  return std::to_string(p.width == 0 ? 256 : p.width) + "x" +
         std::to_string(p.height == 0 ? 256 : p.height);
}

// The picture's bytes must be a PNG stream or start with a BITMAPINFOHEADER (40 bytes or a
// later, longer version) whose width is the entry's; a bitmap's colour depth fills a zero
// bit count of the entry.
bool check_picture(IconPicture& p, std::string& why) {
  if (p.data.starts_with(k_png_signature)) {
    if (p.bit_count == 0) p.bit_count = 32;
    return true;
  }
  const std::uint32_t header = p.data.size() >= 16 ? le32(p.data, 0) : 0;
  if (header < 40 || header > p.data.size()) {
    why = "is neither a PNG picture nor a bitmap";
    return false;
  }
  const std::uint32_t width = le32(p.data, 4);
  if (width != (p.width == 0 ? 256 : p.width)) {
    why = "is a bitmap " + std::to_string(width) + " pixels wide, its entry says " + size_name(p);
    return false;
  }
  if (p.bit_count == 0) p.bit_count = le16(p.data, 14);
  if (p.planes == 0) p.planes = 1;
  return true;
}

}  // namespace

std::optional<std::vector<IconPicture>> read_icon_file(std::string_view bytes, std::string& error) {
  if (bytes.size() < 6 || le16(bytes, 0) != 0 || (le16(bytes, 2) != 1 && le16(bytes, 2) != 2)) {
    error = "not an icon file (.ico)";
    return std::nullopt;
  }
  if (le16(bytes, 2) == 2) {
    error = "a cursor file, not an icon";
    return std::nullopt;
  }
  const std::uint32_t count = le16(bytes, 4);
  if (count == 0 || bytes.size() < 6 + 16u * count) {
    error = count == 0 ? "the icon file holds no pictures" : "the icon file is cut short";
    return std::nullopt;
  }
  std::vector<IconPicture> pictures;
  std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> seen;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = 6 + 16u * i;
    IconPicture p{static_cast<unsigned char>(bytes[at]),
                  static_cast<unsigned char>(bytes[at + 1]),
                  static_cast<unsigned char>(bytes[at + 2]),
                  le16(bytes, at + 4),
                  le16(bytes, at + 6),
                  {}};
    const std::uint32_t size = le32(bytes, at + 8);
    const std::uint32_t offset = le32(bytes, at + 12);
    const std::string which = "picture " + std::to_string(i + 1) + " (" + size_name(p) + ")";
    if (size == 0 || offset > bytes.size() || size > bytes.size() - offset) {
      error = which + " lies outside the file";
      return std::nullopt;
    }
    p.data.assign(bytes.substr(offset, size));
    std::string why;
    if (!check_picture(p, why)) {
      error = which + " " + why;
      return std::nullopt;
    }
    if (!seen.insert({p.width, p.height, p.bit_count}).second) {
      error = which + " repeats the size and colour depth of an earlier one";
      return std::nullopt;
    }
    pictures.push_back(std::move(p));
  }
  return pictures;
}

std::string icon_group(const std::vector<IconPicture>& pictures, std::uint32_t first_id) {
  std::string out(6 + 14 * pictures.size(), '\0');
  store_le16(out, 2, 1);
  store_le16(out, 4, static_cast<std::uint32_t>(pictures.size()));
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const IconPicture& p = pictures[i];
    const std::size_t at = 6 + 14 * i;
    out[at] = static_cast<char>(p.width);
    out[at + 1] = static_cast<char>(p.height);
    out[at + 2] = static_cast<char>(p.colours);
    store_le16(out, at + 4, p.planes);
    store_le16(out, at + 6, p.bit_count);
    store_le32(out, at + 8, static_cast<std::uint32_t>(p.data.size()));
    store_le16(out, at + 12, first_id + static_cast<std::uint32_t>(i));
  }
  return out;
}

std::string describe_icon_sizes(const std::vector<IconPicture>& pictures) {
  std::set<std::uint32_t> sizes;
  for (const IconPicture& p : pictures) sizes.insert(p.width == 0 ? 256 : p.width);
  std::string out;
  std::size_t i = 0;
  for (std::uint32_t size : sizes) {
    if (i > 0) out += i + 1 == sizes.size() ? " and " : ", ";
    out += std::to_string(size);
    ++i;
  }
  return out + (sizes.size() == 1 ? " pixel" : " pixels");
}

}  // namespace jev::tools
