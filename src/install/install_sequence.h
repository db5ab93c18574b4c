// The install itself: the install button with its checks, the progress page and the fixed
// order of steps from extraction to the finish page. The installation is one transaction: a
// failed step stops the sequence and rolls back what it did, the user is told what failed and
// that nothing was changed, and nothing claims success.
#pragma once

#include <string>

#include "install/extraction.h"
#include "install/install_context.h"

namespace jev::install {

enum class InstallStatus {
  completed,        // every step ran; the finish page is up (or the program ends)
  test_run,         // a test run: only the finish page was shown
  package_damaged,  // the payload's archive headers did not check out; nothing was written
  failed,           // an extraction or the swap of its files failed; rolled back
  cancelled,        // the close question was confirmed before the commit; rolled back

  // The uninstaller could not be made (outcome.failed_file names the file); rolled back, and
  // the post-install programs and the finish page did not run.
  uninstaller_failed,
};

struct InstallResult {
  InstallStatus status = InstallStatus::completed;
  ExtractOutcome outcome;  // the failing extraction, when there is one
};

// The exit code of a finished sequence (exit_codes.h).
int exit_code_of(InstallStatus status);

// The user's message for a failed sequence (GBK): what failed, which file, and that nothing was
// changed.
std::string failure_message(const InstallResult& result);

// True when this run is a test run: exactly one argument, "test".
bool is_test_run(const config::State& state);

// Click handler of both install buttons. Refusals before anything is written end silently or
// with the page's own message; in background mode they end the program with
// common::k_exit_cannot_start. A second installer into a folder that an installer of this
// program holds is refused with a message (the folder is locked from here to the end of the
// sequence). The payload is checked before the pre-extract programs run. After the sequence a
// background install, or one without finish page, ends the program with the sequence's exit
// code. Every end removes what this run made in the temporary folder.
void on_install_clicked(InstallContext& context);

// Shows page 3 with the install-time picture (or without the picture box).
void show_progress_page(InstallContext& context);

// Checks the payload before anything is written or started: the signature of a payload copy
// this run made is repaired, then the archive's headers are read with `password`. Status
// completed when the payload holds (always in a test run); otherwise package_damaged or failed
// (wrong password), with the temporary files already removed.
InstallResult check_payload(InstallContext& context, const std::string& password);

// Extraction of a payload that check_payload accepted, the swap of its files into place,
// clean-up, shortcuts, registry items, uninstaller, uninstall entry, post-install programs and
// the finish page, in that order, recorded in context.journal (one of its own when none is
// set). A failed extraction, a file that cannot be swapped in, an uninstaller that could not be
// made (state.uninstaller_failed_file set by that step) and a close confirmed at any point up to
// the uninstall entry (state.stop_requested: status cancelled) stop it and roll everything
// back; otherwise the journal is committed before the post-install programs. The window's
// messages run during the extraction (install_progress_receiver). A test run only shows the
// finish page.
InstallResult run_install_sequence(InstallContext& context, const std::string& password);

}  // namespace jev::install
