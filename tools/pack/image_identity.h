// What a package's installer image says about itself: its icon (package.icon) and its version
// resource (product name, version, publisher, description), written into the image's
// resources when a project is built.
#pragma once

#include <string>

#include "version_resource.h"

namespace jev::tools {

struct ImageIdentity {
  bool set = false;       // false: the image's resources stay as they are
  std::string icon;       // the .ico file's bytes; empty: the image keeps its icon
  std::string icon_name;  // its name as the project gives it, for the summary
  VersionTexts version;   // UTF-8
};

// Writes `identity` into `image`: its RT_VERSION replaced by one of `identity.version`, and,
// with an icon, every RT_ICON and RT_GROUP_ICON replaced by the icon's pictures (the group
// keeps the id and language of the image's first group). False with `error` set, image
// unchanged, when the icon is not a valid .ico or the resources cannot be rewritten.
bool apply_image_identity(std::string& image, const ImageIdentity& identity, std::string& error);

// The warning for a signed image: packing changes it, so its signature is dropped, and the
// finished package is what to sign.
std::string signed_image_warning(const std::string& image_path);

// For the summary: "icon setup.ico (16, 32 and 48 pixels); version 1.2.0.0".
std::string describe_identity(const ImageIdentity& identity);

}  // namespace jev::tools
