// Whole-file reads and writes of INI files through the platform's file system. INI files are
// small (configuration and uninstaller settings), so they are handled as one byte string.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace jev::config {

// All bytes of the file; nullopt when it cannot be opened or read.
std::optional<std::string> read_ini_file_bytes(platform::FileSystem& files,
                                               const std::string& path);

// Replaces the file's content with `bytes` (creating it when missing); false when the file
// could not be opened or not all bytes were written (the file may then be cut short).
bool write_ini_file_bytes(platform::FileSystem& files, const std::string& path,
                          const std::string& bytes);

}  // namespace jev::config
