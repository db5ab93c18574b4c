// The front end of the library command line over the 7z engine.
#include "install/engine_library.h"

#include <optional>

#include "archive/archive_reader.h"
#include "archive/extraction_plan.h"
#include "archive/extractor.h"
#include "install/library_command.h"

namespace jev::install {

namespace {

// An empty password turns into nullopt, so the engine is told there is none instead of being
// handed an empty one.
std::optional<std::string> password_of(const std::string& password) {
  if (password.empty()) return std::nullopt;
  return password;
}

archive::ExtractOptions options_of(const LibraryRequest& request, const LibraryOptions& how) {
  archive::ExtractOptions options;
  options.staged = how.staged;
  options.remove_debris = how.remove_debris;
  options.destination = request.destination;
  options.flat = request.flat;
  bool everything = false;
  for (const std::string& name : request.names) {
    if (name == "*") everything = true;
  }
  // "*" among the names selects everything; the exclusions then take their names out.
  if (!everything) {
    for (const std::string& name : request.names) {
      if (!name.empty()) options.include.push_back(name);
    }
  }
  for (const std::string& name : request.exclusions) {
    if (!name.empty()) options.exclude.push_back(name);
  }
  return options;
}

}  // namespace

LibraryResult EngineLibrary::seven_zip(const std::string& command_line,
                                       const ArchiverCallback& callback,
                                       const LibraryOptions& how) {
  LibraryResult result;
  const auto request = parse_library_command_line(command_line);
  if (!request) {
    result.code = k_library_bad_command;
    result.message = "command line not understood";
    return result;
  }
  const archive::ProgressCallback progress = [&callback](const archive::ProgressReport& report) {
    if (!callback) return true;
    return callback(report.end ? k_report_end : k_report_progress,
                    LibraryReport{report.file_name, report.total, report.written, false});
  };
  const archive::ExtractResult extracted =
      archive::extract_file(files_, request->archive, options_of(*request, how),
                            password_of(request->password), progress);
  result.created_directories = extracted.created_directories;
  if (extracted.complete) {
    result.staged = extracted.staged;
    return result;
  }
  const archive::EntryFailure failure = extracted.first_failure();
  result.code = k_library_failed;
  result.failed_file = failure.entry;
  result.kind =
      failure.kind == archive::ErrorKind::none ? archive::ErrorKind::damaged : failure.kind;
  result.message = failure.message;
  return result;
}

LibraryResult EngineLibrary::check_archive(const std::string& archive,
                                           const std::string& password) {
  LibraryResult result;
  const archive::OpenResult opened =
      archive::open_archive(files_, archive, archive::password_context(password_of(password)));
  if (opened.archive) {
    // A payload that would not install whole is refused before anything is written.
    const std::vector<archive::EntryFailure> refused = archive::refused_entries(opened.archive->db);
    if (refused.empty()) return result;
    result.code = k_library_failed;
    result.failed_file = refused[0].entry;
    result.kind = archive::ErrorKind::unsafe_path;
    result.message = "entry \"" + refused[0].entry + "\" would be refused: " + refused[0].message;
    return result;
  }
  result.code = k_library_failed;
  result.kind =
      opened.error == archive::ErrorKind::none ? archive::ErrorKind::damaged : opened.error;
  result.message = opened.message;
  return result;
}

}  // namespace jev::install
