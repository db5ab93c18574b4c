// The version resource (RT_VERSION) of the installer image: what Explorer's file properties
// show. One string table for Chinese (PRC) in UTF-16 (block "080404b0"), the same pair in
// VarFileInfo\Translation, and the numeric file and product version where the version text
// is one to four dotted numbers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jev::tools {

inline constexpr std::uint32_t k_version_language = 0x0804;  // Chinese (PRC)
inline constexpr std::uint32_t k_version_code_page = 1200;   // UTF-16

// Texts in UTF-8; an empty one is left out of the string table.
struct VersionTexts {
  std::string product_name;
  std::string version;
  std::string publisher;
  std::string description;
  std::string copyright;
};

// "1", "1.2", "1.2.3" or "1.2.3.4" with parts of 0 to 65535 as four numbers (missing parts 0);
// nullopt for any other text.
std::optional<std::array<std::uint16_t, 4>> numeric_version(std::string_view text);

// The VS_VERSIONINFO bytes.
std::string version_resource(const VersionTexts& texts);

}  // namespace jev::tools
