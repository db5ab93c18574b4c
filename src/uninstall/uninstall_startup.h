// Start-up of the generated uninstaller (the program image with the tag "jev-2"): the sections
// of uninst.dat unpacked into the work directory, the stored configuration files restored and
// their variables expanded, the main window prepared as the uninstall wizard, and the switches
// that start the uninstall at once (timer 时钟2) or without a window. An uninstaller started
// without its two directories, or whose data is missing or damaged, says so and ends with
// common::k_exit_uninstall_data_missing before anything is removed.
#pragma once

#include <functional>
#include <string>

#include "config/state.h"
#include "uninstall/uninstall_context.h"

namespace jev::uninstall {

// Steps of the start-up that belong to other layers; an empty one is skipped.
struct UninstallStartupSteps {
  // Skins and text layout of the wizard from the skin data; given the work directory.
  std::function<void(const std::string& work_dir)> apply_interface_pictures;
  std::function<void()> load_plugins;
};

// Argument `n` (1-based) of the uninstall run; empty when there is no such argument.
std::string uninstall_argument(const config::State& state, std::size_t n);

// The settings file of this run: argument 2 + "\uninst.ini".
std::string uninstall_settings_path(const config::State& state);

// The switches (arguments 3 and later) and the uninstall mode of the settings: fills
// uninstall_mode_setting and uninstall_flags (4 background, otherwise 2 hide the end + 1
// direct), hides the window in the background, and starts timer 时钟2 (1 ms) for direct and
// background uninstalls.
void apply_uninstall_switches(UninstallContext& context);

// The whole start-up. Ends the process with common::k_exit_uninstall_data_missing (after a message,
// unless a background uninstall was asked for) when there are fewer than two arguments, or
// when uninst.dat holds no usable settings or they cannot be written to the work directory.
void setup_uninstall_mode(UninstallContext& context, const UninstallStartupSteps& steps);

}  // namespace jev::uninstall
