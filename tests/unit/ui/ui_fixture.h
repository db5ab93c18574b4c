// A main form over the fake platform and the fake window system, created and laid out as at
// start-up, with a recorder standing in for the plug-ins.
#pragma once

#include <string>
#include <vector>

#include "config/state.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/ui_fake_windows.h"
#include "ui/main_form.h"

namespace jev::ui::testing {

struct MainFormFixture {
  MainFormFixture() {
    fake.apply_facts();
    main.set_broadcaster([this](const std::string& text) {
      sent.push_back(text);
      return answers;
    });
    main.create();
  }
  platform::fake::FakeWindowRecord& window() { return *windows.windows.front(); }
  const platform::ControlProps& drawn(const std::string& name) {
    return window().controls.at(name);
  }

  platform::fake::FakePlatform fake;
  platform::Platform platform = fake.platform();
  platform::fake::FakeWindowSystem windows;
  config::State state;
  MainForm main{state, platform, windows};
  std::vector<std::string> sent;  // message texts broadcast to the plug-ins
  std::vector<int> answers;       // what the plug-ins answer
};

}  // namespace jev::ui::testing
