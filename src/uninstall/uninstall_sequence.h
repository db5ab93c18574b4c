// The uninstall itself: started by the uninstall button or by the first tick of timer 时钟2, it
// asks the plug-ins (message 2000), reads what the installation recorded, keeps what a plug-in
// asked to keep, runs the configured uninstall commands, removes the installed items and ends
// the program or leaves the completion view. Also the ways the uninstall wizard is closed, with
// the exit code each one gives.
#pragma once

#include <functional>
#include <string>

#include "config/state.h"
#include "platform/platform.h"
#include "uninstall/uninstall_context.h"

namespace jev::uninstall {

// Starts one command text the way the install starts its programs (a web address through the
// shell, a command line without drive letter as a process, an absolute program with its
// parameters in its own folder); waits for its end when `wait`.
using CommandRunner = std::function<void(const std::string& command, bool wait, bool hidden)>;

// The exit code of the uninstaller as things stand: common::k_exit_uninstall_vetoed after a veto,
// common::k_exit_cancelled before the uninstall ran, common::k_exit_uninstall_incomplete when some
// recorded item stayed or none of the recorded files was found, otherwise common::k_exit_success.
int uninstall_exit_code(const config::State& state);

// Drops from uninstall_paths every path that an item of keep_list covers. An item is a path
// relative to the install directory (argument 1) or an absolute path. An item naming an
// existing directory covers every path inside it (ASCII letter case ignored); any other item
// covers exactly its own path.
void filter_keep_list(config::State& state, platform::FileSystem& files);

// Runs the entries of section 卸载时运行命令 of the settings in order: "%InstallPath%" becomes
// argument 1, "**" a double quote, and a command not marked external (是否外部运行 is not "真")
// names a program inside the install directory. Entries without a command are passed over.
void run_uninstall_commands(UninstallContext& context, const CommandRunner& run);

// The whole sequence; runs at most once per process. A veto of a plug-in stops it before
// anything is removed (uninstall_vetoed); a direct start that hides its end, or a background
// one, then ends the program with common::k_exit_uninstall_vetoed, as it does with its exit code
// after a completed uninstall.
void run_uninstall(UninstallContext& context, const CommandRunner& run);

// The first tick of timer 时钟2: stops the timer and starts the uninstall.
void on_uninstall_timer(UninstallContext& context, const CommandRunner& run);

// A close request, or the finish button, in uninstall mode: ignored while the uninstall runs
// (it is never cut in half); otherwise ends the uninstaller with uninstall_exit_code.
void on_uninstall_close(UninstallContext& context);

}  // namespace jev::uninstall
