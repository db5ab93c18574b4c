// The uninstaller launcher uninst.exe: a small Windows program without a C or C++ runtime (it
// links only kernel32, user32 and libgcc). It turns uninst.dat, which sits beside it, into a
// running uninstaller in a work folder under the temporary folder, hands it the install folder,
// the work folder and its own arguments, and ends with the uninstaller's result.
// Memory comes from the process heap and is never given back: the program ends soon.
#pragma once

#include <windows.h>

namespace jev::launcher {

// A growing UTF-16 text, always zero-terminated. A failed allocation ends the process.
struct WideText {
  wchar_t* chars = nullptr;
  unsigned length = 0;
  unsigned capacity = 0;

  void reserve(unsigned count);
  void append(const wchar_t* text, unsigned count);
  void append(const wchar_t* text);
  void append(wchar_t c) { append(&c, 1); }
  void append_decimal(unsigned long long value);
  const wchar_t* c_str();
};

unsigned text_length(const wchar_t* text);

// The arguments of a command line after the program name, each exactly as it was written
// (quotes and backslashes kept), each followed by one blank. An argument ends at a blank or tab
// outside double quotes; a quote preceded by an odd number of backslashes is literal.
void append_arguments(WideText& out, const wchar_t* command_line);

// Deletes everything inside `folder` (not the folder itself), best effort. Links to other
// folders (reparse points) are removed, never followed.
void clear_folder(const wchar_t* folder);

// Makes this process the one uninstall run of the install folder `folder` until it ends. False
// when another run of that folder is in progress.
bool claim_install_folder(const WideText& folder);

// W for this run, created fresh inside temp + "Uninstall" and locked for the life of the
// process; folders of earlier runs that no run uses any more are removed first. False when no
// folder could be made.
bool prepare_work_folder(const WideText& temp, WideText& folder);

// Removes this run's folder (made by prepare_work_folder) and everything in it, and
// temp + "Uninstall" when it is then empty: for a run whose uninstaller could not be made or
// started.
void discard_work_folder(const WideText& temp, const WideText& folder);

// True when the file at `path` ends in the tag section that makes its image start as the
// uninstaller: a file cut short or damaged at its end does not.
bool ends_in_uninstall_tag(const wchar_t* path);

// Writes `source` without its first byte to `target`, replacing it. False on any failure; a
// half-written target is deleted.
bool copy_without_first_byte(const wchar_t* source, const wchar_t* target);

// Writes the program's own icon (group icon 1) to `target` as an .ico file.
bool write_own_icon(const wchar_t* target);

}  // namespace jev::launcher
