// What a folder of the fake file system holds, as a map from each entry's path below the folder
// ("sub/" for a folder, "sub/a.txt" for a file) to its bytes: two snapshots are equal when the
// names and the contents are.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "platform/fake/fake_file_system.h"

namespace jev::install::testing {

inline std::map<std::string, std::string> tree_of(platform::fake::FakeFileSystem& files,
                                                  const std::string& folder) {
  std::map<std::string, std::string> tree;
  const std::filesystem::path root = files.host_path(folder);
  if (!std::filesystem::exists(root)) return tree;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = std::filesystem::relative(item.path(), root).generic_string();
    if (item.is_directory()) {
      tree[name + "/"] = "";
      continue;
    }
    std::ifstream in(item.path(), std::ios::binary);
    tree[name] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return tree;
}

}  // namespace jev::install::testing
