// What this run leaves in the temporary folder when it crashes (a plug-in runs inside the
// process): the unhandled-exception handler of the platform calls clean_up_after_crash, which
// removes the run's own temporary files, the decrypted configuration and the payload copy, as
// a normal end would. The handler can be handed nothing, so the run registers itself here.
#pragma once

#include "config/state.h"
#include "platform/platform.h"

namespace jev::app {

// Registers a run for clean_up_after_crash while the object lives. `state` and `platform`
// must outlive it; one run at a time.
class CrashCleanupScope {
 public:
  CrashCleanupScope(config::State& state, platform::Platform& platform);
  ~CrashCleanupScope();
  CrashCleanupScope(const CrashCleanupScope&) = delete;
  CrashCleanupScope& operator=(const CrashCleanupScope&) = delete;
};

// Removes the registered run's temporary files: its payload copies, its configuration
// directory and its run folder, nothing else. Does nothing without a registered run, and
// after its first call (a crash inside the clean-up must not start it again).
void clean_up_after_crash();

}  // namespace jev::app
