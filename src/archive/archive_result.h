// What an extraction reports to its caller: whether everything selected was extracted and
// verified, and if not which entries failed and why. Kinds are those of ErrorKind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/coder.h"

namespace jev::archive {

struct EntryFailure {
  std::string entry;  // archive name of the entry (GBK); empty for the archive itself
  ErrorKind kind = ErrorKind::none;
  std::string message;  // plain words (ASCII)
  std::uint32_t os_error = 0;
};

// A verified file of a staged run, still under its temporary name beside its target.
struct StagedFile {
  std::string temp_path;    // GBK, full path
  std::string target_path;  // GBK, full path: where the file goes once the caller swaps it in
};

struct ExtractResult {
  bool complete = false;  // every selected entry was written and its CRC verified
  bool stopped = false;   // the run ended early (write error, unusable archive, caller's stop)
  std::vector<EntryFailure> failures;  // in the order they happened
  std::uint64_t files_written = 0;
  std::uint64_t bytes_written = 0;
  // Staged runs only: every file that checked out, in archive order. After a failed or stopped
  // staged run the list is empty: the run has removed its temporary files itself.
  std::vector<StagedFile> staged;
  // Directories this run created (none of them existed before it), in the order they were
  // made, parents before children; full GBK paths. Kept after a failure too.
  std::vector<std::string> created_directories;

  // The first failure, or a default (kind none) when there was none.
  EntryFailure first_failure() const { return failures.empty() ? EntryFailure{} : failures[0]; }
};

}  // namespace jev::archive
