// Finding a resource in the resource directory of a Windows executable image (PE32 or PE32+)
// so that the package builder can overwrite its bytes in place: the type given by name (as
// resource compilers store it, in upper case), the id, the first language.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jev::tools {

// Where a resource's data bytes stand in the image file.
struct ResourceSpan {
  std::size_t offset = 0;
  std::size_t size = 0;
};

// The data of resource `type_name` / `id` in `image`; nullopt with `error` set when the image
// is not a PE file, has no resource directory, or lacks the resource. Every offset read from the
// image is checked against its size.
std::optional<ResourceSpan> find_named_type_resource(std::string_view image,
                                                     std::string_view type_name, std::uint32_t id,
                                                     std::string& error);

// Overwrites the data of the KEY/250 resource with `key`; false with `error` when the resource is
// missing or its size is not that of the key.
bool patch_key_resource(std::string& image, std::string_view key, std::string& error);

}  // namespace jev::tools
