// Byte counts as the wizard shows them: "999B", "0.98KB", "1MB", "1.5GB".
#pragma once

#include <cstdint>
#include <string>

namespace jev::install {

// The unit follows the number of decimal digits of `bytes` (1-3 B, 4-6 KB, 7-9 MB, 10-12 GB,
// 13 and more TB); the value is rounded to `decimals` places and written without trailing zeros.
std::string format_byte_size(std::int64_t bytes, int decimals = 2);

}  // namespace jev::install
