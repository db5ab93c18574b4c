// What the uninstall steps work on: the process state, the platform, the main form and the
// plug-in broadcast. Built once by the program (or by a test) and passed by reference.
#pragma once

#include <functional>
#include <string>

#include "config/state.h"
#include "platform/platform.h"
#include "ui/main_form.h"

namespace jev::uninstall {

struct UninstallContext {
  config::State& state;
  platform::Platform& platform;
  ui::MainForm& main;
  // Sends a descriptor text to every loaded plug-in; true when one of them answered 1 (a veto).
  // Empty: no plug-ins, no veto.
  std::function<bool(const std::string& descriptor)> broadcast;

  ui::Form& form() { return main.form(); }
};

}  // namespace jev::uninstall
