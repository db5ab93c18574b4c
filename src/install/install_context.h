// What the install steps work on: the process state, the platform, the main form, the archive
// library and, during an installation, its journal. Built once by the program entry (or by a
// test) and passed by reference.
#pragma once

#include <functional>

#include "config/state.h"
#include "install/archive_library.h"
#include "platform/platform.h"
#include "ui/main_form.h"

namespace jev::install {

class InstallJournal;

struct InstallContext {
  config::State& state;
  platform::Platform& platform;
  ui::MainForm& main;
  ArchiveLibrary& library;

  // Steps that other parts of the program provide; an empty one is skipped.
  std::function<void()> run_uninstall_sequence;  // the uninstall button
  std::function<void()> create_shortcuts;
  std::function<void()> write_uninstall_registration;  // the registry items
  std::function<void()> build_uninstaller;
  std::function<void()> write_uninstall_entry = {};  // once the uninstaller exists
  // Runs when the program ends right after a completed install (background, or no finish
  // page), before it ends.
  std::function<void()> before_ending_after_install = {};

  // The running installation's transaction, while one runs (the steps record through it).
  InstallJournal* journal = nullptr;

  ui::Form& form() { return main.form(); }
};

}  // namespace jev::install
