// Program: uninstall mode wired into the main form: the start-up, the uninstall button and
// timer 时钟2 as the two starts of the sequence, and what closing the wizard does.
#include "app/program.h"

#include "install/page_setup.h"
#include "install/run_programs.h"
#include "ui/ui_names.h"
#include "uninstall/uninstall_startup.h"

namespace jev::app {

uninstall::CommandRunner Program::command_runner() {
  return [this](const std::string& command, bool wait, bool hidden) {
    install::run_command_line(platform_, command, wait, hidden, false);
  };
}

void Program::wire_uninstall() {
  uninstall_startup = [this] { set_up_uninstall_mode(); };
  context_.run_uninstall_sequence = [this] {
    uninstall::run_uninstall(uninstall_context_, command_runner());
  };
  main_.form().on_timer(ui::k_timer_uninstall, [this] {
    uninstall::on_uninstall_timer(uninstall_context_, command_runner());
  });
  main_.set_uninstall_close([this] { uninstall::on_uninstall_close(uninstall_context_); });
}

void Program::set_up_uninstall_mode() {
  uninstall::UninstallStartupSteps steps;
  steps.apply_interface_pictures = [this](const std::string& work_dir) {
    install::apply_interface_pictures(context_, work_dir);
  };
  steps.load_plugins = [this] {
    if (load_plugins) load_plugins();
  };
  uninstall::setup_uninstall_mode(uninstall_context_, steps);
}

}  // namespace jev::app
