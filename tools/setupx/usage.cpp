// The usage text, built from the command table.
#include <cstdio>

#include "setupx/commands.h"

namespace jev::setupx {

int print_usage() {
  std::fputs("usage: setupx COMMAND ...\n", stderr);
  for (const Command& command : k_commands) std::fprintf(stderr, "  setupx %s\n", command.usage);
  std::fputs(
      "Names and paths are UTF-8; archives may be 7z files, packages holding one, or any\n"
      "volume of a NAME.001, NAME.002, ... series.\n",
      stderr);
  return k_exit_usage;
}

}  // namespace jev::setupx
