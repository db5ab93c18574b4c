// The run registered for the crash clean-up, and the clean-up itself.
#include "app/crash_cleanup.h"

#include <atomic>

#include "config/startup.h"
#include "package/file_handle.h"

namespace jev::app {
namespace {

struct Run {
  config::State* state = nullptr;
  platform::Platform* platform = nullptr;
};

Run g_run;  // see CrashCleanupScope
std::atomic<bool> g_cleaned{false};

}  // namespace

CrashCleanupScope::CrashCleanupScope(config::State& state, platform::Platform& platform) {
  g_run = Run{&state, &platform};
  g_cleaned = false;
}

CrashCleanupScope::~CrashCleanupScope() {
  g_run = Run{};
}

void clean_up_after_crash() {
  if (g_run.state == nullptr || g_cleaned.exchange(true)) return;
  // The same removal as at a normal end: only what this run made is named in its state.
  config::cleanup_temp_files(*g_run.state, package::io_of(*g_run.platform), true);
}

}  // namespace jev::app
