// Exit codes of the setup program, numbered once here and never reused. A background install
// reports its end through them; scripts that deploy packages silently rely on these numbers.
#pragma once

namespace jev::install {

// The installation completed (also: a test run reached the finish page, the finish button).
inline constexpr int k_exit_success = 0;
// The installation started and failed: a file could not be extracted or written (wrong payload
// password, CRC error, disk full, ...). Files extracted before the failure stay in place.
inline constexpr int k_exit_install_failed = 2;
// The user cancelled (confirmed the close question).
inline constexpr int k_exit_cancelled = 3;
// The package is damaged or incomplete (payload missing or its archive headers do not check
// out); nothing was written.
inline constexpr int k_exit_package_damaged = 4;
// A background install could not start: the licence box is unticked, the install path is empty
// or refused, or an install password is required. Nothing was written.
inline constexpr int k_exit_cannot_start = 5;

}  // namespace jev::install
