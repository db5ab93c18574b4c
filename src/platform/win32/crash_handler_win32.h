// The process's last word on an exception nothing handled (a crashing plug-in, most likely):
// a clean-up, then the end of the process with the exception's code, without the system's
// crash dialog, which would keep a background install waiting for nobody.
#pragma once

namespace jev::platform::win32 {

// Sets the process's unhandled-exception filter: `clean_up` (may be null) runs once, on the
// thread that crashed first, and the process ends with the exception code as exit code. A
// crash inside `clean_up` ends the process at once; another thread that crashes meanwhile
// waits for the first to end it.
void install_crash_handler(void (*clean_up)());

}  // namespace jev::platform::win32
