// The project file's volume fields as the builder uses them: payload.volume_size makes pack
// cut the payload into volumes, named by payload.volume_files or after the product. The
// fields' stored forms (data.ini) are written by the project reader with the other fields.
#pragma once

#ifndef TOML_HEADER_ONLY
#define TOML_HEADER_ONLY 1
#define TOML_ENABLE_FORMATTERS 0
#endif
#include <toml++/toml.h>

#include <string>
#include <vector>

#include "project.h"

namespace jev::tools {

// Fills project.volumes from `root`, appending its problems (with `path` and their lines).
void read_project_volumes(const toml::table& root, const std::string& path, Project& project,
                          std::vector<Problem>& problems);

}  // namespace jev::tools
