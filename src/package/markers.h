// Marker texts that frame the sections of a package, an uninstaller data file and the tag of a
// generated uninstaller. GBK bytes without terminator; on disk each one is followed by 0x01,
// which is what the readers search for, so copies inside the program image never match.
#pragma once

#include <string_view>

namespace jev::package {

// The byte behind every marker on disk.
inline constexpr char k_marker_suffix = '\x01';

// "JEV-mark=配置包A" / "JEV-mark=配置包B": the tag section.
inline constexpr std::string_view k_tag_start =
    "JEV-mark=\xC5\xE4\xD6\xC3\xB0\xFC"
    "A";
inline constexpr std::string_view k_tag_end =
    "JEV-mark=\xC5\xE4\xD6\xC3\xB0\xFC"
    "B";
// The payload section (the application archive).
inline constexpr std::string_view k_payload_start = "JEV-mark=7zipdataA";
inline constexpr std::string_view k_payload_end = "JEV-mark=7zipdataB";
// "JEV-mark=配置包sA" / "JEV-mark=配置包sB": the configuration archive, last in a package.
inline constexpr std::string_view k_config_start =
    "JEV-mark=\xC5\xE4\xD6\xC3\xB0\xFC"
    "sA";
inline constexpr std::string_view k_config_end =
    "JEV-mark=\xC5\xE4\xD6\xC3\xB0\xFC"
    "sB";
// Sections of the uninstaller data file.
inline constexpr std::string_view k_uninst_ini_start = "uninst_iniA";
inline constexpr std::string_view k_uninst_ini_end = "uninst_iniB";
inline constexpr std::string_view k_uninst_dat_start = "uninst_datA";
inline constexpr std::string_view k_uninst_dat_end = "uninst_datB";
inline constexpr std::string_view k_skin_start = "skinA";
inline constexpr std::string_view k_skin_end = "skinB";

// Tags.
inline constexpr std::string_view k_tag_install = "jev-1";
inline constexpr std::string_view k_tag_uninstall = "jev-2";

}  // namespace jev::package
