// The archive library as the extraction driver sees it: one call that takes the library command
// line and reports progress through a callback. The program's library is our own 7z engine
// (engine_library.h); tests put a recording fake in its place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include <vector>

#include "archive/archive_result.h"
#include "archive/coder.h"

namespace jev::install {

// Report states the library passes to its callback.
inline constexpr int k_report_progress = 1;
inline constexpr int k_report_end = 2;

// One progress report: the destination file being written and the bytes written so far of the
// whole extraction out of `total` (both 64-bit, so archives above 4 GiB report correctly).
struct LibraryReport {
  std::string file_name;  // full destination path, GBK
  std::uint64_t total = 0;
  std::uint64_t written = 0;
  // Set only by a library whose report record holds 32-bit sizes, when its total field has all
  // bits set (its "unknown"). The engine's 64-bit totals are always real sizes, 4,294,967,295
  // included.
  bool total_unknown = false;
};

// The report of a library with 32-bit size fields.
inline LibraryReport report_from_32bit_fields(std::string file_name, std::uint32_t total,
                                              std::uint32_t written) {
  return LibraryReport{std::move(file_name), total, written, total == 0xFFFFFFFFu};
}

// How the install wants the files put down. The command line stays as the format fixes it;
// these travel beside it.
struct LibraryOptions {
  bool staged = false;         // archive::ExtractOptions::staged
  bool remove_debris = false;  // archive::ExtractOptions::remove_debris
};

// Called for every report; returning false asks the library to stop.
using ArchiverCallback = std::function<bool(int state, const LibraryReport& report)>;

// What a library call gave: code 0 when every file was extracted and verified.
struct LibraryResult {
  int code = 0;
  std::string failed_file;  // archive name of the file that failed, when known
  archive::ErrorKind kind = archive::ErrorKind::none;
  std::string message;  // the engine's own wording (ASCII), for messages and logs
  std::vector<archive::StagedFile> staged;       // staged runs: the files to swap in
  std::vector<std::string> created_directories;  // directories the run created
};

class ArchiveLibrary {
 public:
  virtual ~ArchiveLibrary() = default;
  // Runs one command line (see library_command.h); blocks until the extraction ends.
  virtual LibraryResult seven_zip(const std::string& command_line, const ArchiverCallback& callback,
                                  const LibraryOptions& options) = 0;
  LibraryResult seven_zip(const std::string& command_line, const ArchiverCallback& callback) {
    return seven_zip(command_line, callback, LibraryOptions{});
  }
  // Checks the archive inside `archive` before anything is written: start header, header CRC,
  // headers readable with `password`, every stream inside the file, and no entry that the
  // extraction would refuse (kind unsafe_path, failed_file naming it). Code 0 when it holds.
  virtual LibraryResult check_archive(const std::string& archive, const std::string& password) = 0;
};

}  // namespace jev::install
