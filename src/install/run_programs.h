// Programs started around an installation: the command runner shared by the pre-extract and
// post-install lists, the finish options and the uninstaller, and its two preprocessors (the
// "[sys=..]" operating-system filter and "%ET%" multi-line commands as batch files).
#pragma once

#include <string>

#include "config/state.h"
#include "install/install_context.h"
#include "platform/platform.h"

namespace jev::install {

// The text before the last backslash; a path without one is returned unchanged.
std::string directory_of(const std::string& path);

// Removes the first "[sys=TOKEN]" and empties the command when TOKEN does not name this
// system's width ("32", "64" or both). Without a complete non-empty token: unchanged.
void apply_os_filter(std::string& command, bool is_64bit_windows);

// Writes the command as a batch file in the temporary folder ("%ET%" becomes a line break, the
// first "cmd /c " is dropped) and returns its path in double quotes. The file is left behind.
std::string prepare_multiline_command(config::State& state, platform::Platform& platform,
                                      const std::string& command);

// Starts a command: a web address through the shell; a command whose program has no drive
// letter as a process command line; an absolute program through the shell with its parameters
// and its own folder as working directory. Start failures are passed over.
void run_command_line(platform::Platform& platform, const std::string& command, bool wait,
                      bool hidden, bool use_shell);

// Opens `file` with verb "open" in its own folder; waits for its end when `wait`.
void shell_execute_and_wait(platform::Platform& platform, const std::string& file,
                            const std::string& parameters, bool wait, bool hidden);

// The two install steps over state.pre_extract_programs / state.post_install_programs.
void run_pre_extract_programs(InstallContext& context);
void run_post_install_programs(InstallContext& context);

}  // namespace jev::install
