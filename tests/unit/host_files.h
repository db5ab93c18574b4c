// Reading and writing whole host files in the tools' tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace jev::tools::testing {

inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes `data` as the whole file, making its folder when needed.
inline void spill(const std::filesystem::path& path, const std::string& data) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

}  // namespace jev::tools::testing
