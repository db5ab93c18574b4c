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

struct ExtractResult {
  bool complete = false;  // every selected entry was written and its CRC verified
  bool stopped = false;   // the run ended early (write error, unusable archive, caller's stop)
  std::vector<EntryFailure> failures;  // in the order they happened
  std::uint64_t files_written = 0;
  std::uint64_t bytes_written = 0;

  // The first failure, or a default (kind none) when there was none.
  EntryFailure first_failure() const { return failures.empty() ? EntryFailure{} : failures[0]; }
};

}  // namespace jev::archive
