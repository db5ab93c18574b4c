// setupx: lists and extracts 7z archives and setup packages on Linux.
#include <cstring>

#include "setupx/commands.h"

int main(int argc, char** argv) {
  using namespace jev::setupx;
  if (argc < 2) return print_usage();
  for (const Command& command : k_commands) {
    if (std::strcmp(argv[1], command.name) == 0) {
      return command.run(Arguments(argv + 2, argv + argc));
    }
  }
  return print_usage();
}
