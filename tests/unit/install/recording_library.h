// A stand-in archive library for tests: records every command line, plays back scripted
// progress reports (stopping, like the engine, when the callback answers false) and answers
// with a scripted result.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "install/archive_library.h"

namespace jev::install::testing {

class RecordingLibrary : public ArchiveLibrary {
 public:
  struct Script {
    std::vector<LibraryReport> reports;
    LibraryResult result;
  };

  using ArchiveLibrary::seven_zip;
  LibraryResult seven_zip(const std::string& command_line, const ArchiverCallback& callback,
                          const LibraryOptions& how) override {
    command_lines.push_back(command_line);
    options.push_back(how);
    Script script = scripts.empty() ? Script{} : scripts.front();
    if (!scripts.empty()) scripts.erase(scripts.begin());
    for (const LibraryReport& report : script.reports) {
      if (before_report) before_report();
      ++reports_played;
      if (!callback(k_report_progress, report)) {
        ++stops;
        callback(k_report_end, LibraryReport{});
        return LibraryResult{2, report.file_name, archive::ErrorKind::none, "stopped", {}, {}};
      }
    }
    callback(k_report_end, LibraryReport{});
    return script.result;
  }

  LibraryResult check_archive(const std::string& archive, const std::string& password) override {
    checked.push_back(archive + "|" + password);
    return check_result;
  }

  std::vector<std::string> command_lines;
  std::vector<LibraryOptions> options;  // per call, beside its command line
  std::vector<std::string> checked;     // "archive|password" per check
  LibraryResult check_result;           // answer of every check
  std::vector<Script> scripts;  // one per call, in order; none left: success without reports
  std::function<void()> before_report;  // runs before each report (a test's clock, say)
  int reports_played = 0;               // progress reports passed to callbacks
  int stops = 0;                        // runs ended by a callback's false
};

}  // namespace jev::install::testing
