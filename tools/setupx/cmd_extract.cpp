// setupx x / e: extracts an archive, a package's archive or a volume series into a directory.
// Exit code 0 only when every selected entry was written and its CRC verified.
#include <cstdio>

#include "archive/extractor.h"
#include "common/codepage.h"
#include "setupx/archive_arguments.h"
#include "setupx/commands.h"
#include "setupx/posix_file_system.h"

namespace jev::setupx {
namespace {

// One line per failure: the entry, or the archive itself (its path as given), then the kind
// and the engine's reason.
void print_failures(const std::string& archive_path, const archive::ExtractResult& result) {
  for (const archive::EntryFailure& failure : result.failures) {
    const std::string entry =
        failure.entry.empty() ? archive_path : common::gbk_to_utf8(failure.entry);
    std::fprintf(stderr, "setupx: %s: %s: %s\n", entry.c_str(),
                 archive::error_kind_name(failure.kind), failure.message.c_str());
  }
}

int run_extract(const Arguments& args, bool flat) {
  const auto parsed = parse_archive_arguments(args);
  if (!parsed) return print_usage();
  if (parsed->output.empty()) {
    std::fputs("setupx: -o DIR is required\n", stderr);
    return k_exit_usage;
  }
  PosixFileSystem files;
  archive::ExtractOptions options;
  options.destination = common::utf8_to_gbk(parsed->output);
  options.flat = flat;
  options.threads = parsed->threads;
  for (const std::string& name : parsed->names)
    options.include.push_back(common::utf8_to_gbk(name));
  std::optional<std::string> password;
  if (parsed->password) password = common::utf8_to_gbk(*parsed->password);
  const archive::ExtractResult result = archive::extract_file(
      files, common::utf8_to_gbk(parsed->archive), options, password, nullptr);
  print_failures(parsed->archive, result);
  if (!result.failures.empty() && result.failures[0].entry.empty() && result.files_written == 0) {
    return k_exit_not_opened;
  }
  std::printf("%llu files, %llu bytes extracted\n",
              static_cast<unsigned long long>(result.files_written),
              static_cast<unsigned long long>(result.bytes_written));
  return result.complete ? k_exit_ok : k_exit_entry_failed;
}

}  // namespace

int cmd_extract(const Arguments& args) {
  return run_extract(args, false);
}
int cmd_extract_flat(const Arguments& args) {
  return run_extract(args, true);
}

}  // namespace jev::setupx
