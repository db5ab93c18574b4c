// The finish page: the completion text, one check box per finish option (copies of the
// template box placed in the skin frame) and the finish button that starts the ticked options
// and ends the program.
#pragma once

#include <string>

#include "install/install_context.h"

namespace jev::install {

// Name of the option box with 1-based `index`.
std::string finish_option_box_name(int index);

// Shows page 4 with the completion text and the option boxes.
void show_finish_page(InstallContext& context);

// Creates the box of one option at its place below the others.
void add_finish_option_box(InstallContext& context, const config::FinishOption& option, int index);

// Starts the ticked options through the shell, then ends the process with exit code 0.
[[noreturn]] void on_finish_clicked(InstallContext& context);

// The options' commands as on_finish_clicked would start them, without starting or ending
// anything (the finish button's work, for tests and the button).
std::vector<std::string> ticked_finish_commands(InstallContext& context);

}  // namespace jev::install
