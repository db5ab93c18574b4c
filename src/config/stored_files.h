// The four configuration files an uninstaller carries (the plug-in settings and store, the
// variable resources and the variables), joined into one section of uninst.dat. Each file is
// stored with its length, so that any bytes survive, a plug-in image holding the old
// separator included. Files of earlier installs joined them with the separator alone; those
// are still read, and refused when the separator does not give exactly four pieces.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace jev::config {

using StoredFiles = std::array<std::string, 4>;

// Opens the joined form: the mark, the four decimal lengths separated by "," and ended by
// 0x01, then the files one after the other.
inline constexpr std::string_view k_stored_files_mark = "JEV-FILES\x01";

// The joined form of `files` (in the order plug-in settings, plug-in store, var_data.ini,
// variable.ini).
std::string join_stored_files(const StoredFiles& files);

// The four files of a joined section, of either form. nullopt when the section is damaged:
// lengths that do not add up to what follows the mark, or a separator form that does not give
// exactly four pieces. An empty section (an uninstaller without the files) gives four empty
// files.
std::optional<StoredFiles> split_stored_files(std::string_view joined);

}  // namespace jev::config
