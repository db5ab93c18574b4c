// The plan of one extraction: which entries are selected, where each one goes, and which were
// refused for unsafe names. Files with data are kept in archive order, which is also the order
// of their data inside the folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_result.h"
#include "archive/sevenzip_header.h"

namespace jev::archive {

struct PlannedEntry {
  std::size_t index = 0;                  // into ArchiveDatabase::files
  std::string path;                       // full destination path (GBK)
  std::vector<std::string> parent_parts;  // GBK components between destination and the entry
};

struct ExtractionPlan {
  std::string destination;  // without trailing separator
  std::vector<PlannedEntry> directories;
  std::vector<PlannedEntry> files;  // empty files and files with data, archive order
  std::vector<EntryFailure> refused;
  std::uint64_t total_bytes = 0;
};

struct ExtractOptions;

ExtractionPlan make_plan(const ArchiveDatabase& db, const ExtractOptions& options);

// The entries of `db` that extraction refuses for their names, whatever is selected, in archive
// order, each with the failure an extraction reports for it (kind unsafe_path).
std::vector<EntryFailure> refused_entries(const ArchiveDatabase& db);

// GBK name of an entry for messages and results.
std::string entry_display_name(const FileEntry& entry);

// `destination` without trailing backslashes or slashes (a bare drive "C:" keeps its form).
std::string trim_destination(const std::string& destination);

}  // namespace jev::archive
