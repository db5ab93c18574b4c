// Exit codes of the setup program, its uninstaller and the launcher uninst.exe, numbered once
// here and never reused. A background install reports its end through them; scripts that deploy
// packages silently rely on these numbers.
#pragma once

namespace jev::common {

// The installation completed (also: a test run reached the finish page, the finish button).
inline constexpr int k_exit_success = 0;
// The installation started and failed: a file could not be extracted, written or replaced (wrong
// payload password, CRC error, disk full, the temporary folder not writable, the uninstaller
// not made, ...). What it had done is undone: the machine is as it was before.
inline constexpr int k_exit_install_failed = 2;
// The user cancelled (confirmed the close question); undone as for a failure.
inline constexpr int k_exit_cancelled = 3;
// The package is damaged or incomplete (a tag that names no mode, the configuration missing or
// damaged, the file cut short, payload headers that do not check out, a payload entry the
// extraction would refuse, a volume missing); nothing was written.
inline constexpr int k_exit_package_damaged = 4;
// A background install could not start: the licence box is unticked, the install path is empty
// or refused (a system folder, another product's folder), an install password is required, or
// another installer is installing into the same folder. Nothing was written.
inline constexpr int k_exit_cannot_start = 5;

// Exit codes of the uninstaller (the generated uninst.exe ends with the same code).
// Everything recorded was removed (also: the user ended the wizard on its completion page).
// k_exit_success (0)
// The user closed the uninstall wizard before the uninstall ran: k_exit_cancelled (3).
// A plug-in refused the uninstall; nothing was removed.
inline constexpr int k_exit_uninstall_vetoed = 6;
// The uninstaller data or its settings are missing or damaged, the uninstaller was started
// without its directories, or another uninstall of the same folder runs; nothing was removed.
inline constexpr int k_exit_uninstall_data_missing = 7;
// The uninstall ran, but some recorded files, folders or registry items could not be removed
// (in use, protected), or none of what was recorded was found; what stayed is named, and the
// uninstall entry and the uninstaller stay so that a later run removes the rest.
inline constexpr int k_exit_uninstall_incomplete = 8;
}  // namespace jev::common
