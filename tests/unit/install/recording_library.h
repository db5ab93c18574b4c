// A stand-in archive library for tests: records every command line, plays back scripted
// progress reports and answers with a scripted result.
#pragma once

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

  LibraryResult seven_zip(const std::string& command_line,
                          const ArchiverCallback& callback) override {
    command_lines.push_back(command_line);
    Script script = scripts.empty() ? Script{} : scripts.front();
    if (!scripts.empty()) scripts.erase(scripts.begin());
    for (const LibraryReport& report : script.reports) callback(k_report_progress, report);
    callback(k_report_end, LibraryReport{});
    return script.result;
  }

  LibraryResult check_archive(const std::string& archive, const std::string& password) override {
    checked.push_back(archive + "|" + password);
    return check_result;
  }

  std::vector<std::string> command_lines;
  std::vector<std::string> checked;  // "archive|password" per check
  LibraryResult check_result;        // answer of every check
  std::vector<Script> scripts;       // one per call, in order; none left: success without reports
};

}  // namespace jev::install::testing
