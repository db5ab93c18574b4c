// The subcommands of setupx. Each lives in its own cmd_<name>.cpp and is listed once in the
// table below; main only looks the name up. A command gets the arguments after its name and
// returns the process exit code (see k_exit_*).
#pragma once

#include <string>
#include <vector>

namespace jev::setupx {

// Exit codes, numbered once and never reused.
inline constexpr int k_exit_ok = 0;
inline constexpr int k_exit_usage = 1;         // unknown command or bad arguments
inline constexpr int k_exit_not_opened = 2;    // the archive or package could not be opened
inline constexpr int k_exit_entry_failed = 3;  // some entries were not extracted or verified

using Arguments = std::vector<std::string>;

int cmd_extract(const Arguments& args);       // x: keep paths
int cmd_extract_flat(const Arguments& args);  // e: every file into the output directory
int cmd_list(const Arguments& args);          // l
int cmd_info(const Arguments& args);     // info: a package's tag and sections (cmd_package.cpp)
int cmd_config(const Arguments& args);   // config: a package's configuration files
int cmd_project(const Arguments& args);  // project: a package as a project file to rebuild

struct Command {
  const char* name;
  const char* usage;
  int (*run)(const Arguments& args);
};

inline const Command k_commands[] = {
    {"x", "x ARCHIVE_OR_PACKAGE -o DIR [-p PASSWORD] [-mmt=N] [NAMES...]   extract with paths",
     cmd_extract},
    {"e", "e ARCHIVE_OR_PACKAGE -o DIR [-p PASSWORD] [-mmt=N] [NAMES...]   extract without paths",
     cmd_extract_flat},
    {"l", "l ARCHIVE_OR_PACKAGE [-p PASSWORD]                     list names, sizes, methods, CRCs",
     cmd_list},
    {"info",
     "info PACKAGE [-p PASSWORD]                   sections, settings, shortcuts, registry...",
     cmd_info},
    {"config", "config PACKAGE -o DIR [-p PASSWORD]          configuration files (+ NAME.plain)",
     cmd_config},
    {"project", "project PACKAGE -o DIR [-p PASSWORD]         project file, side files, payload.7z",
     cmd_project},
};

// Prints the usage lines of every command to standard error; returns k_exit_usage.
int print_usage();

}  // namespace jev::setupx
