// Extraction of a 7z archive into a directory through the platform's FileSystem: keep-paths or
// flat, include names and exclusions, a password, overwrite without asking, empty files and
// directories, times and attributes, a CRC check of every file, and progress reports. Folders
// are decoded as streams: memory stays at the decoders' dictionaries plus a few MiB of buffers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_result.h"
#include "platform/platform.h"

namespace jev::archive {

struct ExtractOptions {
  std::string destination;  // GBK directory, with or without trailing backslash; created
  bool flat = false;        // true: every file straight into the destination, no directories
  std::vector<std::string> include;  // GBK names or wildcards; empty selects everything
  std::vector<std::string> exclude;  // GBK names or wildcards; they win over `include`
  // Threads that decode ahead of the writing: 0 for the default (the processors the process
  // may run on, fewer where their windows would not fit; none when less than 4 MiB is
  // decoded), 1 to decode on the calling thread only. Files, progress and failures are the
  // same with any.
  unsigned threads = 0;
  // Staged: no file replaces its target. Each file that checked out stays under its temporary
  // name beside the target and is listed in ExtractResult::staged; the caller swaps them in
  // once its whole operation succeeded, or deletes them. A failed or stopped staged run removes
  // its temporary files itself, so the folders hold exactly what they held before (plus the
  // directories it created, which it lists).
  bool staged = false;
  // Before the run first writes into a folder, it removes what a killed run of this program
  // left there: files named ~jx*.tmp (and nothing else). For the installer, which holds the
  // install folder for itself while it runs; never for folders another run may be using.
  bool remove_debris = false;
};

// One report: the destination file being written (full GBK path), the bytes written so far of
// the whole extraction and the total bytes of every selected file. The last report of a run
// has `end` set and an empty name.
struct ProgressReport {
  std::string file_name;
  std::uint64_t written = 0;
  std::uint64_t total = 0;
  bool end = false;
};

// Returns false to stop the extraction after the current write. Must not throw.
using ProgressCallback = std::function<bool(const ProgressReport&)>;

// The decoding context for a GBK password (converted with code page 936 to UTF-16LE); nullopt
// means no password was given.
DecodeContext password_context(const std::optional<std::string>& password);

// Extracts the selected entries of an open archive. Never throws.
ExtractResult extract(platform::FileSystem& files, Archive& archive, const ExtractOptions& options,
                      const DecodeContext& context, const ProgressCallback& progress);

// Opens `archive_path` (a 7z file, a package holding one, or any volume of a series) and
// extracts it. An archive that cannot be opened gives one failure with an empty entry name.
ExtractResult extract_file(platform::FileSystem& files, const std::string& archive_path,
                           const ExtractOptions& options,
                           const std::optional<std::string>& password,
                           const ProgressCallback& progress);

}  // namespace jev::archive
