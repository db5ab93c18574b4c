// The wizard over the fake platform with a recording archive library: the state, the main form
// as at start-up and the install context, plus a click helper that catches the program's end.
#pragma once

#include <optional>
#include <string>

#include "common/digest.h"
#include "config/state.h"
#include "install/install_context.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/ui_fake_windows.h"
#include "ui/main_form.h"
#include "ui/ui_names.h"
#include "unit/install/recording_library.h"

namespace jev::install::testing {

struct WizardFixture {
  WizardFixture() {
    fake.apply_facts();
    main.create();
    main.apply_initial_layout();
    state.product_name = "App";
    state.product_version = "1.0";
    state.payload_path = "C:\\pkg\\setup.exe";
    state.finish_page_state = 1;
    main.form().set_caption(ui::k_path_edit, "C:\\App");
    main.form().set_checked(ui::k_licence_box, true);
  }

  // Runs `action`; records the exit code when it ends the program.
  template <typename Action>
  void run(Action action) {
    try {
      action();
    } catch (const platform::fake::ProcessExit& end) {
      exit_code = end.code;
    }
  }
  ui::Form& form() { return main.form(); }
  bool page_shown(const char* control) { return form().visible(control); }

  platform::fake::FakePlatform fake;
  platform::Platform platform = fake.platform();
  platform::fake::FakeWindowSystem windows;
  config::State state;
  ui::MainForm main{state, platform, windows};
  RecordingLibrary library;
  InstallContext context{state, platform, main, library, {}, {}, {}, {}};
  std::optional<int> exit_code;
};

}  // namespace jev::install::testing
