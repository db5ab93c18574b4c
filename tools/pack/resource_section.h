// Replacing the whole resource section of a Windows image: the new directory is laid out at
// the section's address, the sections behind it that only the base relocations point at are
// moved up, and the section table, SizeOfImage, SizeOfInitializedData, the data directories and
// the checksum follow.
#pragma once

#include <string>
#include <vector>

#include "resource_tree.h"

namespace jev::tools {

// `image` with its resources replaced by `items`. False with `error` (image unchanged) when the
// image has no resource section of its own, is signed, carries a COFF symbol table behind the
// resources, or when a section that cannot move stands in the way of a larger directory.
bool replace_resources(std::string& image, const std::vector<ResourceItem>& items,
                       std::string& error);

}  // namespace jev::tools
