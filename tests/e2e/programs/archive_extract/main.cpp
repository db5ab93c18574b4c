// Extracts ARCHIVE into DESTINATION (both Windows paths) with the 7z engine and the real file
// system, optionally with a password and include names:
//   archive_extract ARCHIVE DESTINATION [-pPASSWORD] [NAMES...]
// Prints one line per failure and a summary line with the progress reports seen. Exit code 0
// when everything was extracted and verified, 1 when some entry failed, 2 on bad arguments.
#include <cstdio>
#include <cwchar>
#include <string>

#include "archive/extractor.h"
#include "common/codepage.h"
#include "platform/win32/win32_file_system.h"

namespace {

std::string gbk_argument(const wchar_t* arg) {
  return jev::common::utf16_to_gbk(
      std::u16string(reinterpret_cast<const char16_t*>(arg), std::wcslen(arg)));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  jev::archive::ExtractOptions options;
  options.destination = gbk_argument(argv[2]);
  std::optional<std::string> password;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = gbk_argument(argv[i]);
    if (arg.rfind("-p", 0) == 0) {
      password = arg.substr(2);
    } else {
      options.include.push_back(arg);
    }
  }
  jev::platform::win32::Win32FileSystem files;
  std::uint64_t reports = 0, last_written = 0, total = 0;
  bool ended = false;
  const auto result = jev::archive::extract_file(files, gbk_argument(argv[1]), options, password,
                                                 [&](const jev::archive::ProgressReport& report) {
                                                   ++reports;
                                                   last_written = report.written;
                                                   total = report.total;
                                                   ended = ended || report.end;
                                                   return true;
                                                 });
  for (const auto& failure : result.failures) {
    std::printf("failed: %s: %s: %s\n", jev::common::gbk_to_utf8(failure.entry).c_str(),
                jev::archive::error_kind_name(failure.kind), failure.message.c_str());
  }
  std::printf("files=%llu bytes=%llu reports=%llu written=%llu total=%llu end=%d\n",
              static_cast<unsigned long long>(result.files_written),
              static_cast<unsigned long long>(result.bytes_written),
              static_cast<unsigned long long>(reports),
              static_cast<unsigned long long>(last_written), static_cast<unsigned long long>(total),
              ended ? 1 : 0);
  return result.complete ? 0 : 1;
}
