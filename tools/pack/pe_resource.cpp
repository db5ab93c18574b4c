// PE resource directory walk.
//
// The headers come from pe_layout.h. Layouts used (all little-endian):
//   Resource directory: 16-byte table (+12 u16 named entries, +14 u16 id entries), then 8-byte
//   entries: u32 name (bit 31: offset of a u16-length UTF-16 name) or id, u32 target (bit 31:
//   offset of a subdirectory, else of a data entry). Offsets are from the directory's start.
//   Data entry: u32 RVA, u32 size.
#include "pe_resource.h"

#include <cctype>

#include "pe_layout.h"

namespace jev::tools {

namespace {

class ImageView {
 public:
  explicit ImageView(std::string_view bytes) : bytes_(bytes) {}
  bool has(std::size_t at, std::size_t count) const {
    return at <= bytes_.size() && count <= bytes_.size() - at;
  }
  std::uint32_t u16(std::size_t at) const { return le16(bytes_, at); }
  std::uint32_t u32(std::size_t at) const { return le32(bytes_, at); }

 private:
  std::string_view bytes_;
};

// The file offset of `length` bytes at `rva`, when a section's raw data holds them all.
std::optional<std::size_t> rva_to_offset(const ImageView& image, const PeLayout& layout,
                                         std::uint32_t rva, std::size_t length) {
  for (const PeSection& s : layout.sections) {
    if (rva >= s.rva && rva - s.rva < s.raw_size && length <= s.raw_size - (rva - s.rva)) {
      std::size_t at = std::size_t{s.raw_offset} + (rva - s.rva);
      if (image.has(at, length)) return at;
    }
  }
  return std::nullopt;
}

bool name_matches(const ImageView& image, std::size_t at, std::string_view name) {
  if (!image.has(at, 2)) return false;
  std::uint32_t length = image.u16(at);
  if (length != name.size() || !image.has(at + 2, 2u * length)) return false;
  for (std::size_t i = 0; i < length; ++i) {
    std::uint32_t unit = image.u16(at + 2 + 2 * i);
    if (unit > 0x7F ||
        std::toupper(static_cast<int>(unit)) != std::toupper(static_cast<unsigned char>(name[i]))) {
      return false;
    }
  }
  return true;
}

// The target of the matching entry of the directory at `dir` (offsets within the resource
// area), or of its first id entry when `any` is set.
std::optional<std::uint32_t> find_entry(const ImageView& image, std::size_t root, std::size_t dir,
                                        std::string_view name, std::uint32_t id, bool any) {
  if (!image.has(root + dir, 16)) return std::nullopt;
  std::uint32_t named = image.u16(root + dir + 12);
  std::uint32_t ids = image.u16(root + dir + 14);
  for (std::uint32_t i = 0; i < named + ids; ++i) {
    std::size_t entry = root + dir + 16 + 8u * i;
    if (!image.has(entry, 8)) return std::nullopt;
    std::uint32_t key = image.u32(entry);
    bool is_named = (key & 0x80000000u) != 0;
    bool hit =
        any ? !is_named
            : (name.empty() ? !is_named && key == id
                            : is_named && name_matches(image, root + (key & 0x7FFFFFFFu), name));
    if (hit) return image.u32(entry + 4);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> subdirectory(std::optional<std::uint32_t> target) {
  if (!target || (*target & 0x80000000u) == 0) return std::nullopt;
  return *target & 0x7FFFFFFFu;
}

}  // namespace

std::optional<ResourceSpan> find_named_type_resource(std::string_view bytes,
                                                     std::string_view type_name, std::uint32_t id,
                                                     std::string& error) {
  const std::optional<PeLayout> layout = read_pe_layout(bytes, error);
  if (!layout) return std::nullopt;
  if (layout->directory_count < 3) {
    error = "PE optional header has no resource directory entry";
    return std::nullopt;
  }
  const ImageView image(bytes);
  const auto [rsrc_rva, rsrc_size] = data_directory(bytes, *layout, k_directory_resources);
  auto root = rva_to_offset(image, *layout, rsrc_rva, rsrc_size);
  if (rsrc_rva == 0 || !root) {
    error = "the image has no resource section";
    return std::nullopt;
  }
  auto type_dir = subdirectory(find_entry(image, *root, 0, type_name, 0, false));
  auto id_dir =
      type_dir ? subdirectory(find_entry(image, *root, *type_dir, {}, id, false)) : std::nullopt;
  auto data = id_dir ? find_entry(image, *root, *id_dir, {}, 0, true) : std::nullopt;
  if (!data || (*data & 0x80000000u) != 0 || !image.has(*root + *data, 8)) {
    error = "resource " + std::string(type_name) + "/" + std::to_string(id) + " not found";
    return std::nullopt;
  }
  std::uint32_t data_rva = image.u32(*root + *data);
  std::uint32_t data_size = image.u32(*root + *data + 4);
  auto at = rva_to_offset(image, *layout, data_rva, data_size);
  if (!at) {
    error = "resource data lies outside the image's sections";
    return std::nullopt;
  }
  return ResourceSpan{*at, data_size};
}

bool patch_key_resource(std::string& image, std::string_view key, std::string& error) {
  auto span = find_named_type_resource(image, "KEY", 250, error);
  if (!span) return false;
  if (span->size != key.size()) {
    error = "resource KEY/250 holds " + std::to_string(span->size) + " bytes, expected " +
            std::to_string(key.size());
    return false;
  }
  image.replace(span->offset, key.size(), key);
  return true;
}

}  // namespace jev::tools
