// Parsing Except.ini and extracting its groups before the main payload extraction.
#include "install/exception_groups.h"

#include "common/gbk_text.h"
#include "common/split_text.h"
#include "install/install_texts.h"

namespace jev::install {

using common::find_text;
using common::replace_all;
using common::split_text;

// The lines "D:\Data,-1", "a.txt," and "b.txt," give one group for D:\Data with files
// "a.txt,b.txt,", and the same text in `excluded`.
ExceptionList parse_exception_list(const std::string& text) {
  ExceptionList list;
  for (const std::string& line : split_text(text, "\r\n")) {
    const std::vector<std::string> fields = split_text(line, ",");
    if (fields.empty() || fields[0].empty()) continue;
    // Only the exact text "-1" opens a group; any other second field leaves the line a file line.
    if (fields.size() >= 2 && fields[1] == "-1") {
      list.groups.push_back(ExceptionGroup{fields[0], std::string()});
    } else if (!list.groups.empty()) {
      list.groups.back().files += fields[0] + ",";
      list.excluded += fields[0] + ",";
    }
  }
  // A group without file lines would extract the whole payload into its directory (an empty
  // include list means everything): drop it.
  std::erase_if(list.groups, [](const ExceptionGroup& group) { return group.files.empty(); });
  return list;
}

ExtractOutcome extract_exception_groups(config::State& state, ArchiveLibrary& library,
                                        platform::FileSystem& files, const std::string& password,
                                        const ProgressReceiver& receiver,
                                        const LibraryOptions& options) {
  state.exception_list = replace_all(state.exception_list, k_var_install_path, state.install_path);
  const ExceptionList list = parse_exception_list(state.exception_list);
  state.excluded_files += list.excluded;
  state.exception_group_count = static_cast<int>(list.groups.size());
  ExtractOutcome outcome;
  outcome.ok = true;
  std::vector<archive::StagedFile> staged;
  std::vector<std::string> created;
  for (const ExceptionGroup& group : list.groups) {
    ExtractRequest request;
    request.archive = state.payload_path;
    request.destination = group.directory;
    request.password = password;
    request.include = group.files;
    request.options = options;
    outcome = extract_archive(library, files, request, receiver);
    staged.insert(staged.end(), outcome.staged.begin(), outcome.staged.end());
    created.insert(created.end(), outcome.created_directories.begin(),
                   outcome.created_directories.end());
    if (!outcome.ok) break;
    ++state.completed_phase_count;
  }
  outcome.staged = std::move(staged);
  outcome.created_directories = std::move(created);
  return outcome;
}

}  // namespace jev::install
