// The taskbar progress bracket: timer ticks show the value as is, stop clears the display,
// and nothing happens without the shell's taskbar object.
#include "ui/taskbar_progress.h"

#include <gtest/gtest.h>

#include "platform/fake/ui_fake_windows.h"

namespace jev::ui {
namespace {

using platform::fake::TaskbarCall;

// In a "value" call a is the value shown and b the total of 100, as the expected list below has
// it.
bool same(const TaskbarCall& a, const TaskbarCall& b) {
  return a.operation == b.operation && a.window == b.window && a.a == b.a && a.b == b.b;
}

TEST(TaskbarProgress, TicksShowTheValueAndStopClearsIt) {
  platform::fake::FakeWindowSystem windows;
  config::State state;
  TaskbarProgress progress(windows, state);
  progress.start(77);
  ASSERT_TRUE(progress.running());
  // Values below 0 and above 100 are included because the tick passes them on without clamping.
  // The state is read anew at each tick of the 80 ms timer, so changing it between ticks is
  // enough.
  for (int value : {12, -3, 250}) {
    state.taskbar_progress_value = value;
    EXPECT_EQ(windows.tick_period(80), 1);
  }
  progress.stop();
  EXPECT_EQ(windows.running_timers(), 0u);
  // Starting sends nothing by itself; the first entry belongs to the first tick. Stopping fills
  // the bar with 100 of 100 before it sends the state that clears it.
  const std::vector<TaskbarCall> expected = {{"value", 77, 12, 100},
                                             {"value", 77, -3, 100},
                                             {"value", 77, 250, 100},
                                             {"value", 77, 100, 100},
                                             {"state", 77, 0, 0}};
  const auto& calls = windows.taskbar_fake.calls;
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_TRUE(same(calls[i], expected[i])) << i;
}

TEST(TaskbarProgress, WithoutTheTaskbarNothingRuns) {
  platform::fake::FakeWindowSystem windows;
  windows.taskbar_fake.is_available = false;
  config::State state;
  TaskbarProgress progress(windows, state);
  progress.stop();  // stop without start
  progress.start(1);
  EXPECT_FALSE(progress.running());
  EXPECT_EQ(windows.running_timers(), 0u);
  progress.stop();
  // Neither stop may send its closing value and state, since no start succeeded.
  EXPECT_TRUE(windows.taskbar_fake.calls.empty());
}

}  // namespace
}  // namespace jev::ui
