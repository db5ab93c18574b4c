// The exception groups of Except.ini: files of the payload that go to other directories than
// the install directory. Each "DIR,-1" line opens a group; the "NAME,..." lines after it name
// the group's files, which the main extraction then leaves out.
#pragma once

#include <string>
#include <vector>

#include "config/state.h"
#include "install/extraction.h"

namespace jev::install {

struct ExceptionGroup {
  std::string directory;
  std::string files;  // each name followed by ","
};

struct ExceptionList {
  std::vector<ExceptionGroup> groups;
  std::string excluded;  // every grouped name followed by ","
};

// Reads the lines of an (already expanded) exception list. Lines with an empty first field
// (blank lines included) are skipped; a one-field line is a file line; a file line before any
// directory line is skipped, so that file stays in the main extraction. A group left without
// files is dropped (an empty name list would mean the whole payload).
ExceptionList parse_exception_list(const std::string& text);

// Expands %InstallPath% in state.exception_list, records the groups and exclusions in `state`
// and extracts each group from the payload with `options`, reporting to `receiver`. Stops at
// the first group that fails (or is stopped) and returns its outcome; `ok` when every group
// was extracted (or there are none). Either way the outcome lists the staged files and the
// created folders of every group that ran, in order.
ExtractOutcome extract_exception_groups(config::State& state, ArchiveLibrary& library,
                                        platform::FileSystem& files, const std::string& password,
                                        const ProgressReceiver& receiver,
                                        const LibraryOptions& options = {});

}  // namespace jev::install
