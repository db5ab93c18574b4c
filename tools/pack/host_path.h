// Host paths of the package builder from the UTF-8 texts it works with, and back, the same on
// Linux and on Windows (where a narrow path would otherwise be read in the ANSI code page).
#pragma once

#include <filesystem>
#include <string>

namespace jev::tools {

inline std::filesystem::path host_path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8_path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace jev::tools
