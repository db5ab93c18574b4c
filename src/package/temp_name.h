// New temporary names: a folder, the lowercase hexadecimal form of (tick count + a per-process
// counter) and ".tmp", the number moved on until no file or directory of that name exists.
#pragma once

#include <cstdint>
#include <string>

#include "package/file_handle.h"

namespace jev::package {

// `folder` ends with a backslash. `counter` is the per-process request counter; it grows by one
// per call. Gives up (empty result) only after 65,536 taken names in a row.
std::string new_temp_name(const Io& io, const std::string& folder, std::uint32_t& counter);

}  // namespace jev::package
