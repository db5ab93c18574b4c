// Which processor an installer image is built for, read from its PE header, so that the build
// summary can say which setup.exe a package carries.
#pragma once

#include <string>
#include <string_view>

namespace jev::tools {

// 32 for an x86 image, 64 for an x64 or ARM64 one, 0 when `image` (its first bytes suffice)
// is no PE image or names another machine.
int image_bits(std::string_view image);

// image_bits of the file at `path` (UTF-8); 0 when it cannot be read.
int image_file_bits(const std::string& path);

}  // namespace jev::tools
