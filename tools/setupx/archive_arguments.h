// The arguments shared by setupx's archive commands: the archive, -o DIR, -p PASSWORD, -mmt=N
// (decoding threads) and the names to extract. Both "-o DIR" and "-oDIR" forms are accepted;
// "--" ends the switches.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "setupx/commands.h"

namespace jev::setupx {

struct ArchiveArguments {
  std::string archive;  // as given (UTF-8)
  std::string output;   // empty when -o was not given
  std::optional<std::string> password;
  unsigned threads = 0;  // 0 when -mmt was not given
  std::vector<std::string> names;
};

// nullopt (after a message on standard error) when the arguments do not parse.
std::optional<ArchiveArguments> parse_archive_arguments(const Arguments& args);

}  // namespace jev::setupx
