// The install pages filled from the configuration: product identity, the install directory
// (an earlier installation's location first), pictures, the licence text, skins of buttons and
// progress bar, the text layout of the information label, and the settings later steps use.
#pragma once

#include <optional>
#include <string>

#include "install/install_context.h"

namespace jev::install {

// A registry value as text (GBK, up to its terminating zero); on 64-bit Windows the 64-bit
// view first, read inside the 64-bit registry scope, then the process's own view. Empty when
// missing.
std::string read_registry_text(platform::Platform& platform, platform::RegRoot root,
                               const std::string& key, const std::string& name);

// The value named by "ROOT\key\path\value" (ROOT one of the five HKEY_ names); nullopt when the
// text does not start with a root name or has no value part.
struct RegistryPath {
  platform::RegRoot root;
  std::string key;
  std::string value_name;
};
std::optional<RegistryPath> parse_registry_value_path(const std::string& text);

// The install directory of the configuration: "GetReg(PATH)" reads PATH from the registry
// (a text naming no known root gives the empty directory); anything else is the directory.
std::string resolve_install_location(platform::Platform& platform, const std::string& setting);

// The location an earlier installation of `product_name` recorded; empty when none.
std::string previous_install_location(platform::Platform& platform,
                                      const std::string& product_name);

// Fills the state and the pages of install mode from config_dir's files.
void setup_install_pages(InstallContext& context);

// Skins and text layout from xgn.skn. `directory` is empty in install mode.
void apply_interface_pictures(InstallContext& context, const std::string& directory);

// Applies a "文本_I" layout block to the information label and fills info_texts; a block of
// fewer than seven fields changes nothing.
void apply_text_layout(InstallContext& context, const std::string& layout);

}  // namespace jev::install
