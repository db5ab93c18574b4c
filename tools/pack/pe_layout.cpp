// PE header reading and the header fields the package builder rewrites.
//
// Layouts (little-endian): DOS header "MZ", +0x3C u32 offset of "PE\0\0"; COFF header (20
// bytes: +2 u16 section count, +16 u16 optional header size); optional header (+0 magic 0x10B
// PE32 / 0x20B PE32+, +8 SizeOfInitializedData, +32 SectionAlignment, +36 FileAlignment, +56
// SizeOfImage, +64 CheckSum, directory count at +92 / +108, directories behind it, 8 bytes
// each); section headers of 40 bytes (+0 name, +8 virtual size, +12 RVA, +16 raw size, +20 raw
// offset). The certificate directory holds a file offset, not an RVA.
#include "pe_layout.h"

namespace jev::tools {

std::uint32_t le16(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

std::uint32_t le32(std::string_view bytes, std::size_t at) {
  return le16(bytes, at) | le16(bytes, at + 2) << 16;
}

void store_le16(std::string& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void store_le32(std::string& bytes, std::size_t at, std::uint32_t value) {
  store_le16(bytes, at, value & 0xFFFF);
  store_le16(bytes, at + 2, value >> 16);
}

std::uint32_t align_up(std::uint32_t value, std::uint32_t alignment) {
  if (alignment == 0) return value;
  return (value + alignment - 1) / alignment * alignment;
}

namespace {

bool fits(std::string_view bytes, std::size_t at, std::size_t count) {
  return at <= bytes.size() && count <= bytes.size() - at;
}

}  // namespace

std::optional<PeLayout> read_pe_layout(std::string_view image, std::string& error) {
  if (!fits(image, 0, 0x40) || image.substr(0, 2) != "MZ") {
    error = "not a Windows executable (no MZ header)";
    return std::nullopt;
  }
  const std::size_t pe = le32(image, 0x3C);
  if (!fits(image, pe, 24) || image.substr(pe, 4) != std::string_view("PE\0\0", 4)) {
    error = "not a Windows executable (no PE header)";
    return std::nullopt;
  }
  PeLayout layout;
  layout.file_header = pe + 4;
  layout.optional = pe + 24;
  const std::uint32_t optional_size = le16(image, layout.file_header + 16);
  const std::uint32_t count = le16(image, layout.file_header + 2);
  const std::size_t table = layout.optional + optional_size;
  if (optional_size < 2 || !fits(image, layout.optional, optional_size) ||
      !fits(image, table, 40u * count)) {
    error = "truncated PE headers";
    return std::nullopt;
  }
  const std::uint32_t magic = le16(image, layout.optional);
  const std::size_t count_at = magic == 0x20B ? 108 : 92;
  if ((magic != 0x10B && magic != 0x20B) || optional_size < count_at + 4) {
    error = "unknown PE optional header";
    return std::nullopt;
  }
  layout.section_alignment = le32(image, layout.optional + 32);
  layout.file_alignment = le32(image, layout.optional + 36);
  layout.directories = layout.optional + count_at + 4;
  layout.directory_count = le32(image, layout.optional + count_at);
  const std::uint32_t room = static_cast<std::uint32_t>((optional_size - count_at - 4) / 8);
  if (layout.directory_count > room) layout.directory_count = room;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = table + 40u * i;
    std::string name(image.substr(at, 8));
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    layout.sections.push_back({at, name, le32(image, at + 8), le32(image, at + 12),
                               le32(image, at + 16), le32(image, at + 20)});
  }
  return layout;
}

std::pair<std::uint32_t, std::uint32_t> data_directory(std::string_view image,
                                                       const PeLayout& layout,
                                                       std::uint32_t index) {
  if (index >= layout.directory_count) return {0, 0};
  const std::size_t at = layout.directory_at(index);
  return {le32(image, at), le32(image, at + 4)};
}

const PeSection* section_at_rva(const PeLayout& layout, std::uint32_t rva) {
  for (const PeSection& s : layout.sections) {
    const std::uint32_t span = s.virtual_size > s.raw_size ? s.virtual_size : s.raw_size;
    if (rva >= s.rva && rva - s.rva < span) return &s;
  }
  return nullptr;
}

std::uint32_t pe_checksum(std::string_view image, const PeLayout& layout) {
  // The sum of the image's 16-bit words with end-around carry, the checksum field counted as
  // zero, plus the file length.
  std::uint64_t sum = 0;
  const std::size_t skip = layout.checksum_at();
  for (std::size_t at = 0; at < image.size(); at += 2) {
    if (at >= skip && at < skip + 4) continue;
    std::uint32_t word = static_cast<unsigned char>(image[at]);
    if (at + 1 < image.size()) word |= static_cast<unsigned char>(image[at + 1]) << 8;
    sum += word;
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + image.size());
}

void refresh_checksum(std::string& image, const PeLayout& layout) {
  if (le32(image, layout.checksum_at()) == 0) return;
  store_le32(image, layout.checksum_at(), pe_checksum(image, layout));
}

bool remove_signature(std::string& image, const PeLayout& layout) {
  const auto [offset, size] = data_directory(image, layout, k_directory_certificates);
  if (offset == 0 && size == 0) return false;
  store_le32(image, layout.directory_at(k_directory_certificates), 0);
  store_le32(image, layout.directory_at(k_directory_certificates) + 4, 0);
  // Signing tools put the table last and pad it to eight bytes. A table beyond the end is
  // that of a signed package whose appended sections are already cut off.
  const std::uint64_t end = std::uint64_t{offset} + size;
  if (offset != 0 && offset < image.size() && end + 8 > image.size()) image.resize(offset);
  return true;
}

}  // namespace jev::tools
