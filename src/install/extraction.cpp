// extract_archive and its progress bookkeeping, plus the directory helper it starts with.
#include "install/extraction.h"

#include "common/gbk_text.h"
#include "common/split_text.h"
#include "install/install_texts.h"

namespace jev::install {

using common::find_text;
using common::replace_all;
using common::split_text;

ExtractOutcome extract_archive(ArchiveLibrary& library, platform::FileSystem& files,
                               const ExtractRequest& request, const ProgressReceiver& receiver) {
  ExtractOutcome outcome;
  create_directory_chain(files, request.destination, &outcome.created_directories);
  const auto command_line = build_library_command_line(request);
  if (!command_line) {
    outcome.refused = true;
    outcome.message = "a double quote in the archive path, destination, password or a name";
    return outcome;
  }
  const ArchiverCallback callback = [&receiver](int state, const LibraryReport& report) {
    return archiver_callback(state, report, receiver);
  };
  const LibraryResult result = library.seven_zip(*command_line, callback, request.options);
  outcome.ok = result.code == 0;
  outcome.staged = result.staged;
  outcome.created_directories.insert(outcome.created_directories.end(),
                                     result.created_directories.begin(),
                                     result.created_directories.end());
  outcome.failed_file = result.failed_file;
  outcome.kind = result.kind;
  outcome.message = result.message;
  return outcome;
}

int report_percent(std::uint64_t written, std::uint64_t total, bool total_unknown) {
  std::uint64_t percent = 0;
  if (total_unknown) {
    percent = written / 10;
  } else if (total == 0 || written >= total) {
    percent = 100;
  } else if (total > UINT64_MAX / 100) {
    percent = static_cast<std::uint64_t>(static_cast<long double>(written) * 100 / total);
  } else {
    percent = written * 100 / total;  // written < total <= UINT64_MAX / 100: no overflow
  }
  return percent > 100 ? 100 : static_cast<int>(percent);
}

bool archiver_callback(int state, const LibraryReport& report, const ProgressReceiver& receiver) {
  if (!receiver) return true;
  if (state == k_report_end) return receiver(std::string(), 100);
  return receiver(report.file_name,
                  report_percent(report.written, report.total, report.total_unknown));
}

namespace {

// "抽取: " and the file name without the first "<install path>\\" in it.
std::string extracting_status(const config::State& state, const std::string& file_name) {
  std::string shown = file_name;
  const std::string prefix = state.install_path + "\\";
  const std::size_t at = find_text(shown, prefix);
  if (at != std::string::npos) shown.erase(at, prefix.size());
  return std::string(k_text_extracting) + shown;
}

}  // namespace

void on_extract_progress(config::State& state, const std::string& file_name, int percent) {
  if (!state.first_report_done) {
    state.extracted_files_log = file_name + "\r\n";
    state.previous_report_name = file_name;
    state.first_report_done = true;
    // The first file is shown too: the page's timer shows nothing while the status text is
    // empty, so a payload that starts with one large file would otherwise stay at 0 %.
    if (!file_name.empty()) state.install_status_text = extracting_status(state, file_name);
  }
  if (!file_name.empty() && file_name != state.previous_report_name) {
    state.previous_report_name = file_name;
    state.install_status_text = extracting_status(state, file_name);
    state.extracted_files_log += file_name + "\r\n";
  }
  const int groups = state.exception_group_count;
  int overall = percent;
  if (groups > 0) {
    const int phase = state.completed_phase_count + 1;
    overall = static_cast<int>((phase - 1) * 100.0 / (groups + 1) + percent / double(groups + 1));
  }
  state.install_progress = overall;
  state.taskbar_progress_value = overall;
}

namespace {

// The engine reports about every megabyte written; running the messages on every report would
// slow decoding down, so they run only when the interval has passed since the last run ended.
void pump_when_due(config::State& state, platform::Platform& platform) {
  // Unsigned difference: right across the wrap of the tick count after 49.7 days.
  if (state.pumped_once &&
      platform.system.tick_count() - state.last_pump_tick < k_pump_interval_ms) {
    return;
  }
  platform.pump.pump_pending();
  state.last_pump_tick = platform.system.tick_count();
  state.pumped_once = true;
}

}  // namespace

ProgressReceiver install_progress_receiver(config::State& state, platform::Platform& platform) {
  return [&state, &platform](const std::string& file_name, int percent) {
    on_extract_progress(state, file_name, percent);
    pump_when_due(state, platform);
    return !state.stop_requested;
  };
}

bool create_directory_chain(platform::FileSystem& files, const std::string& path,
                            std::vector<std::string>* created) {
  const std::vector<std::string> parts = split_text(path, "\\");
  if (parts.size() < 2 || parts[0].size() != 2 || parts[0][1] != ':') return false;
  std::string prefix = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.empty() || part == "." || part == "..") return false;
    prefix += "\\" + part;
    if (files.is_directory(prefix)) continue;
    if (!files.create_directory(prefix)) return false;
    if (created) created->push_back(prefix);
  }
  return true;
}

}  // namespace jev::install
