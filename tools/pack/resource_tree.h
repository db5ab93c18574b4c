// The resources of a Windows image as a flat list (type, name, language, bytes): read from an
// image's resource directory, and laid out again as the contents of a resource section.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pe_layout.h"

namespace jev::tools {

// Standard resource types used here.
inline constexpr std::uint32_t k_rt_icon = 3;
inline constexpr std::uint32_t k_rt_group_icon = 14;
inline constexpr std::uint32_t k_rt_version = 16;

// A directory key: a name (UTF-16 code units, as stored) or, when `name` is empty, an id.
struct ResourceKey {
  std::u16string name;
  std::uint32_t id = 0;
  bool operator==(const ResourceKey&) const = default;
};
bool operator<(const ResourceKey& a, const ResourceKey& b);

struct ResourceItem {
  ResourceKey type;
  ResourceKey name;
  std::uint32_t language = 0;
  std::uint32_t code_page = 0;
  std::string data;
};

// Every resource of the image, in directory order; nullopt with `error` set when the directory
// is malformed (an offset outside the section, a loop, data outside the image's sections).
// An image without resources gives an empty list.
std::optional<std::vector<ResourceItem>> read_resources(std::string_view image,
                                                        const PeLayout& layout, std::string& error);

// The bytes of a resource section placed at `rva` holding `items`: the three directory levels
// sorted (names before ids), then the names, the data entries and the data, each datum on an
// eight-byte boundary. Two items with the same type, name and language: the later one wins.
std::string build_resource_section(std::vector<ResourceItem> items, std::uint32_t rva);

}  // namespace jev::tools
