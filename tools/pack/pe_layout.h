// The headers of a Windows executable image (PE32 or PE32+) as the package builder needs them
// to rewrite the image: section table, data directories, alignments, the checksum and the
// certificate (signature) directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jev::tools {

// Data directory entries used here.
inline constexpr std::uint32_t k_directory_resources = 2;
inline constexpr std::uint32_t k_directory_certificates = 4;
inline constexpr std::uint32_t k_directory_relocations = 5;

struct PeSection {
  std::size_t header_at = 0;  // file offset of its 40-byte header
  std::string name;
  std::uint32_t virtual_size = 0;
  std::uint32_t rva = 0;
  std::uint32_t raw_size = 0;
  std::uint32_t raw_offset = 0;
};

struct PeLayout {
  std::size_t file_header = 0;  // the COFF header, behind "PE\0\0"
  std::size_t optional = 0;     // the optional header
  std::uint32_t file_alignment = 0;
  std::uint32_t section_alignment = 0;
  std::size_t directories = 0;  // file offset of data directory 0
  std::uint32_t directory_count = 0;
  std::vector<PeSection> sections;  // in table order

  std::size_t checksum_at() const { return optional + 64; }
  std::size_t size_of_image_at() const { return optional + 56; }
  std::size_t initialized_data_at() const { return optional + 8; }
  std::size_t directory_at(std::uint32_t index) const { return directories + 8u * index; }
};

std::uint32_t le16(std::string_view bytes, std::size_t at);
std::uint32_t le32(std::string_view bytes, std::size_t at);
void store_le16(std::string& bytes, std::size_t at, std::uint32_t value);
void store_le32(std::string& bytes, std::size_t at, std::uint32_t value);

// The headers of `image`; nullopt with `error` set when it is not a PE image or a header or
// section table lies outside it. Section contents are not checked here.
std::optional<PeLayout> read_pe_layout(std::string_view image, std::string& error);

// Data directory `index` (RVA, or a file offset for the certificates; size), zeros when the
// image has fewer entries.
std::pair<std::uint32_t, std::uint32_t> data_directory(std::string_view image,
                                                       const PeLayout& layout, std::uint32_t index);

// The section holding `rva`, or nullptr.
const PeSection* section_at_rva(const PeLayout& layout, std::uint32_t rva);

// The image file checksum over `image` with its checksum field taken as zero.
std::uint32_t pe_checksum(std::string_view image, const PeLayout& layout);

// Writes pe_checksum into the header, unless the image carries none (0): loaders only check
// a set checksum, and a zero one stays zero.
void refresh_checksum(std::string& image, const PeLayout& layout);

// Drops an Authenticode signature: clears the certificate directory entry and cuts off the
// certificate table when it ends the image (where signing tools put it). True when the image
// was signed.
bool remove_signature(std::string& image, const PeLayout& layout);

std::uint32_t align_up(std::uint32_t value, std::uint32_t alignment);

}  // namespace jev::tools
