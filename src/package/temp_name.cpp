// New temporary names in a folder.
#include "package/temp_name.h"

#include <cstdio>

namespace jev::package {

namespace {

constexpr int k_max_taken_names = 65536;

std::string hex_name(std::uint32_t number) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(number));
  return text;
}

}  // namespace

std::string new_temp_name(const Io& io, const std::string& folder, std::uint32_t& counter) {
  // Unsigned arithmetic: the sum wraps like the 32-bit tick count itself.
  std::uint32_t number = io.system.tick_count() + counter;
  ++counter;
  for (int attempt = 0; attempt < k_max_taken_names; ++attempt, ++number) {
    std::string path = folder + hex_name(number) + ".tmp";
    if (!io.files.exists(path)) return path;
  }
  return {};
}

}  // namespace jev::package
