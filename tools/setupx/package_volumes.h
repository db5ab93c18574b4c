// The split volumes a package's configuration names (压缩分卷数, 压缩分卷文件名, 木鱼软件名称), as
// found in the package's folder, where the installer looks for them: listed by `setupx info`,
// and joined into the payload archive by `setupx project` when the package holds none itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "project.h"

namespace jev::setupx {

struct FoundVolume {
  std::string path;   // UTF-8
  std::int64_t size;  // -1: missing
};

// The volumes the configuration names, in order, beside `package` (UTF-8); empty when it names
// none.
std::vector<FoundVolume> find_volumes(const tools::ConfigContent& content,
                                      const std::string& package);

// Prints the volumes as `setupx info` lists them.
void print_volumes(const std::vector<FoundVolume>& volumes);

// Joins the volumes into `target`; false when one is missing or unreadable.
bool join_found_volumes(const std::vector<FoundVolume>& volumes, const std::string& target);

}  // namespace jev::setupx
