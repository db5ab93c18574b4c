// The extraction driver: every archive the installer unpacks goes through extract_archive,
// which writes the library command line, runs the library and turns its reports into the
// progress values, status text and list of extracted files of an installation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "config/state.h"
#include "install/archive_library.h"
#include "install/library_command.h"
#include "platform/platform.h"

namespace jev::install {

// Receives (destination file name, percent 0..100) per report; an empty name with 100 at the end.
// Returns false to ask the library to stop (the answer to the end report is not used).
using ProgressReceiver = std::function<bool(const std::string& file_name, int percent)>;

// How an extraction ended. `ok` only when the library extracted and verified every file.
struct ExtractOutcome {
  bool ok = false;
  bool refused = false;     // the request was not passed on (a double quote in a text)
  std::string failed_file;  // archive name of the failing file, when the library names one
  archive::ErrorKind kind = archive::ErrorKind::none;
  std::string message;
  std::vector<archive::StagedFile> staged;       // staged requests: the files to swap in
  std::vector<std::string> created_directories;  // directories the library created
};

// Creates the destination, writes the command line and runs it. `receiver` may be empty. The
// outcome's created_directories begin with the destination levels made here.
ExtractOutcome extract_archive(ArchiveLibrary& library, platform::FileSystem& files,
                               const ExtractRequest& request, const ProgressReceiver& receiver);

// Percent of a report, truncated: written * 100 / total; an unknown total (a 32-bit library's
// all-ones field, see LibraryReport) gives written / 10; a total of 0 (nothing to write) gives
// 100. Capped at 100.
int report_percent(std::uint64_t written, std::uint64_t total, bool total_unknown = false);

// The library callback: turns one report into a receiver call and passes the receiver's answer
// on (true without a receiver). It never stops the library on its own account.
bool archiver_callback(int state, const LibraryReport& report, const ProgressReceiver& receiver);

// The bookkeeping of the install extractions: status text, extracted-files log, overall percent
// over the exception groups and the main extraction.
void on_extract_progress(config::State& state, const std::string& file_name, int percent);

// Shortest time, by the system's tick count, between two runs of the window messages during an
// install extraction.
inline constexpr std::uint32_t k_pump_interval_ms = 50;

// The receiver of the install extractions. The extraction runs on the window's thread, so each
// report does on_extract_progress and then lets the waiting window messages run (timers,
// repaint, the close question, plug-in calls), at most once per k_pump_interval_ms. Answers
// false once state.stop_requested is set, which stops the library at its next report.
ProgressReceiver install_progress_receiver(config::State& state, platform::Platform& platform);

// True when every level of the absolute drive path exists or was created. A bare drive, a
// network path or an empty, "." or ".." level give false (levels before it stay created).
// `created`, when given, receives the full path of each level this call made, parents first.
bool create_directory_chain(platform::FileSystem& files, const std::string& path,
                            std::vector<std::string>* created = nullptr);

}  // namespace jev::install
