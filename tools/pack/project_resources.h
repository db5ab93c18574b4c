// The project file's fields for the installer image's own resources: package.icon,
// package.description and package.copyright, with the product's name, version and publisher
// for the version resource. Included behind <toml++/toml.h>.
#pragma once

#include <string>
#include <vector>

#include "project.h"

namespace jev::tools {

// Fills `project.identity` from `root` (the project file `path`), appending its findings to
// `problems`. The package fields it reads are taken out of `root`, so that the rest of the
// reader sees only its own.
void read_project_resources(toml::table& root, const std::string& path, Project& project,
                            std::vector<Problem>& problems);

}  // namespace jev::tools
