// Exit codes of the setup program, numbered once here and never reused. A background install
// reports its end through them; scripts that deploy packages silently rely on these numbers.
#pragma once

namespace jev::common {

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

// Exit codes of the uninstaller (the generated uninst.exe ends with the same code).
// Everything recorded was removed (also: the user ended the wizard on its completion page).
// k_exit_success (0)
// The user closed the uninstall wizard before the uninstall ran: k_exit_cancelled (3).
// A plug-in refused the uninstall; nothing was removed.
inline constexpr int k_exit_uninstall_vetoed = 6;
// The uninstaller data or its settings are missing or damaged, or the uninstaller was started
// without its directories; nothing was removed.
inline constexpr int k_exit_uninstall_data_missing = 7;
// The uninstall ran, but some recorded files, folders or registry items could not be removed
// (in use, protected); they are left in place.
inline constexpr int k_exit_uninstall_incomplete = 8;
}  // namespace jev::common
