// What the install steps work on: the process state, the platform, the main form and the
// archive library. Built once by the program entry (or by a test) and passed by reference.
#pragma once

#include "config/state.h"
#include "install/archive_library.h"
#include "platform/platform.h"
#include "ui/main_form.h"

namespace jev::install {

struct InstallContext {
  config::State& state;
  platform::Platform& platform;
  ui::MainForm& main;
  ArchiveLibrary& library;

  ui::Form& form() { return main.form(); }
};

}  // namespace jev::install
