// The program's own command line and the install switches it may carry: an install directory
// after the configured path switch, and the switches for direct install, background install
// and a hidden finish page. The switch texts come from the package's configuration, read as
// stored (before variables are expanded).
#pragma once

#include <string>
#include <string_view>

#include "config/state.h"
#include "platform/platform.h"

namespace jev::config {

// Defaults of the switches that the configuration leaves empty.
inline constexpr std::string_view k_default_direct_switch = "-jp";
inline constexpr std::string_view k_default_hide_finish_switch = "-hideend";
inline constexpr std::string_view k_default_background_switch = "-hp";

// The argument part of a recorded command line: the program path is skipped as the system
// itself skips it (a token starting with a double quote runs to the next double quote, any
// other up to the first blank or tab) and the rest is returned with blanks and tabs trimmed at
// both ends. Empty when there is nothing after the program path.
std::string command_line_arguments(std::string_view full_command_line);

// command_line_arguments of the command line the system recorded for this process; empty when
// it cannot be read.
std::string read_own_command_line(platform::System& system);

// The switch texts of section 安装包命令行, the empty ones replaced by their defaults (the path
// switch has none and may stay empty).
struct InstallSwitches {
  std::string path;
  std::string direct;
  std::string hide_finish;
  std::string background;
};

// Reads the four switch texts from `data_ini_path` (an empty path reads nothing: every switch
// takes its default).
InstallSwitches read_install_switches(platform::FileSystem& files,
                                      const std::string& data_ini_path);

// The install directory that follows `path_switch` in `args`: a quoted path directly after the
// switch or after one blank (quotes removed), or an unquoted path directly after the switch up
// to the next blank. A switch right after a double quote (the whole argument quoted) is
// followed by the path up to the closing quote. Empty when the switch is empty or absent, or a
// blank and an unquoted path follow it.
std::string install_path_after_switch(std::string_view args, std::string_view path_switch);

// Applies the switches found in `args` to `cmdline_install_path`, `install_mode` (background
// wins over direct) and `finish_page_state`; leaves them as they are when nothing is found.
void apply_install_switches(State& state, const InstallSwitches& switches, std::string_view args);

// The whole step of the start-up: reads the switches from config_dir's data.ini and applies
// those on the own command line.
void read_command_line_switches(State& state, platform::Platform& platform);

}  // namespace jev::config
