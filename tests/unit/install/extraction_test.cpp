// The extraction driver's bookkeeping: percent of a report, the install receiver (status text,
// extracted-files log, phase percentages) and the exception groups of Except.ini.
#include "install/extraction.h"

#include <gtest/gtest.h>

#include "install/exception_groups.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_platform.h"
#include "unit/install/recording_library.h"
#include "unit/install/temp_root.h"

namespace jev::install {
namespace {

using testing::RecordingLibrary;
using testing::TempRoot;

TEST(ReportPercent, SixtyFourBitValuesAndTheSpecialTotals) {
  struct Case {
    std::uint64_t written, total;
    int percent;
  };
  const Case cases[] = {
      {0, 100, 0},
      {50, 100, 50},
      {99, 100, 99},
      {100, 100, 100},
      {0, 0, 100},                         // nothing to write: complete
      {500, 0xFFFFFFFFull, 0},             // a real total of 4,294,967,295 bytes
      {0x80000000ull, 0xFFFFFFFFull, 50},  //
      {0xFFFFFFFEull, 0xFFFFFFFFull, 99},  //
      {5ull << 30, 10ull << 30, 50},       // above 4 GiB: no wrap at 32 bits
      {(6ull << 30) + 1, 8ull << 30, 75},  // a 32-bit record would have read 1 of 0
      {UINT64_MAX / 2, UINT64_MAX, 49},    // no overflow in the multiplication
      {UINT64_MAX, UINT64_MAX, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(report_percent(c.written, c.total), c.percent) << c.written << " of " << c.total;
  }
}

TEST(ReportPercent, OnlyThe32BitAllOnesTotalIsUnknown) {
  std::vector<int> percents;
  const ProgressReceiver receiver = [&](const std::string&, int percent) {
    percents.push_back(percent);
    return true;
  };
  // A 32-bit library's all-ones total: written / 10, capped.
  archiver_callback(k_report_progress, report_from_32bit_fields("x", 0xFFFFFFFFu, 500), receiver);
  archiver_callback(k_report_progress, report_from_32bit_fields("x", 0xFFFFFFFFu, 5000), receiver);
  archiver_callback(k_report_progress, report_from_32bit_fields("x", 1000, 500), receiver);
  // The engine's 64-bit report of the same numbers is a real size.
  archiver_callback(k_report_progress, LibraryReport{"x", 0xFFFFFFFFull, 0x80000000ull}, receiver);
  EXPECT_EQ(percents, (std::vector<int>{50, 100, 50, 50}));
}

TEST(ArchiverCallback, EndReportGivesEmptyNameAndHundredAndTheReceiverMayStop) {
  std::vector<std::pair<std::string, int>> calls;
  bool go_on = true;
  const ProgressReceiver receiver = [&](const std::string& name, int percent) {
    calls.emplace_back(name, percent);
    return go_on;
  };
  EXPECT_TRUE(archiver_callback(k_report_progress, {"C:\\A\\x", 200, 50}, receiver));
  EXPECT_TRUE(archiver_callback(k_report_end, {"ignored", 1, 0}, receiver));
  EXPECT_TRUE(archiver_callback(k_report_progress, {"C:\\A\\x", 1, 1}, ProgressReceiver{}));
  go_on = false;
  EXPECT_FALSE(archiver_callback(k_report_progress, {"C:\\A\\x", 200, 100}, receiver));
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], std::make_pair(std::string("C:\\A\\x"), 25));
  EXPECT_EQ(calls[1], std::make_pair(std::string(), 100));
  EXPECT_EQ(calls[2], std::make_pair(std::string("C:\\A\\x"), 50));
}

TEST(OnExtractProgress, LogsEachFileOnceInARunAndStripsTheInstallPath) {
  config::State state;
  state.install_path = "C:\\App";
  on_extract_progress(state, "C:\\App\\a.txt", 10);
  // The first file is named at once (the page shows nothing while the text is empty).
  EXPECT_EQ(state.install_status_text, "\xB3\xE9\xC8\xA1: a.txt");
  on_extract_progress(state, "C:\\App\\a.txt", 20);
  on_extract_progress(state, "C:\\App\\sub\\b.txt", 40);
  on_extract_progress(state, "C:\\App\\a.txt", 60);
  on_extract_progress(state, "", 100);
  EXPECT_EQ(state.extracted_files_log,
            "C:\\App\\a.txt\r\nC:\\App\\sub\\b.txt\r\nC:\\App\\a.txt\r\n");
  // "抽取: " + the name below the install path.
  EXPECT_EQ(state.install_status_text, "\xB3\xE9\xC8\xA1: a.txt");
  EXPECT_EQ(state.install_progress, 100);
  EXPECT_EQ(state.taskbar_progress_value, 100);
}

TEST(OnExtractProgress, PhasesOfTwoExceptionGroupsAndTheMainExtraction) {
  config::State state;
  state.exception_group_count = 2;
  const int expected[3][2] = {{0, 33}, {33, 66}, {66, 100}};
  for (int phase = 0; phase < 3; ++phase) {
    state.completed_phase_count = phase;
    on_extract_progress(state, "f", 0);
    EXPECT_EQ(state.install_progress, expected[phase][0]) << phase;
    on_extract_progress(state, "f", 100);
    EXPECT_EQ(state.install_progress, expected[phase][1]) << phase;
  }
}

TEST(InstallProgressReceiver, RunsTheWindowMessagesAtMostEveryIntervalAndAnswersTheStop) {
  platform::fake::FakePlatform fake;
  platform::Platform platform = fake.platform();
  config::State state;
  state.install_path = "C:\\App";
  const ProgressReceiver receiver = install_progress_receiver(state, platform);
  std::uint32_t& now = fake.facts.tick_count;
  struct Step {
    std::uint32_t at;  // tick count of the report
    int pumps;         // pumps run so far
  };
  const Step steps[] = {
      {1000, 1},        // the first report runs the messages at once
      {1020, 1},        // 20 ms later: too soon
      {1049, 1},        //
      {1050, 2},        // 50 ms after the last run
      {1099, 2},        //
      {1400, 3},        // a slow report: at once
      {0xFFFFFFF0, 4},  // the tick count wraps after 49.7 days...
      {0x10, 4},        // ...32 ms later: too soon
      {0x22, 5},        // 50 ms later
  };
  for (const Step& step : steps) {
    now = step.at;
    EXPECT_TRUE(receiver("C:\\App\\big.bin", 10)) << step.at;
    EXPECT_EQ(fake.pump.count, step.pumps) << step.at;
  }
  // The bookkeeping runs on every report, pumped or not.
  EXPECT_EQ(state.install_status_text, "\xB3\xE9\xC8\xA1: big.bin");
  EXPECT_EQ(state.install_progress, 10);

  // The interval counts from the end of a run: a close question answered after 3 s does not
  // make the next report run the messages again at once. A stop asked for inside the run is
  // the answer of the same report.
  fake.pump.on_pump = [&] {
    now += 3000;
    state.stop_requested = true;
  };
  now = 0x100;
  EXPECT_FALSE(receiver("C:\\App\\big.bin", 20));
  EXPECT_EQ(fake.pump.count, 6);
  now += 49;
  EXPECT_FALSE(receiver("C:\\App\\big.bin", 21));
  EXPECT_EQ(fake.pump.count, 6);
  EXPECT_EQ(state.install_progress, 21);
}

TEST(ExceptionList, LineRules) {
  const ExceptionList list = parse_exception_list(
      "orphan.dll,0\r\n"  // a file line before any directory line: stays in the payload
      "C:\\Sys,-1\r\n"
      "a.dll,0\r\n"
      "b.dll\r\n"         // one field: still a file line
      "\r\n"              // blank line: skipped
      ",0\r\n"            // empty name: skipped
      "C:\\Empty,-1\r\n"  // no files: dropped, it would mean the whole payload
      "D:\\Fonts,-1,extra\r\n"
      "f.ttf,x,y\r\n");
  ASSERT_EQ(list.groups.size(), 2u);
  EXPECT_EQ(list.groups[0].directory, "C:\\Sys");
  EXPECT_EQ(list.groups[0].files, "a.dll,b.dll,");
  EXPECT_EQ(list.groups[1].directory, "D:\\Fonts");
  EXPECT_EQ(list.groups[1].files, "f.ttf,");
  EXPECT_EQ(list.excluded, "a.dll,b.dll,f.ttf,");
}

TEST(ExceptionGroups, ExtractEachGroupThenCountPhasesAndStopAtAFailure) {
  config::State state;
  state.install_path = "C:\\App";
  state.payload_path = "C:\\setup.exe";
  state.exception_list = "%InstallPath%\\x,-1\r\none.dll,0\r\nC:\\Two,-1\r\ntwo.dll,0\r\n";
  RecordingLibrary library;
  library.scripts.resize(2);
  library.scripts[1].result = {2, "two.dll", archive::ErrorKind::crc_mismatch, "CRC", {}, {}};
  TempRoot root;
  platform::fake::FakeFileSystem files(root.path);
  int reports = 0;
  const ProgressReceiver receiver = [&reports](const std::string&, int) { return ++reports > 0; };
  const ExtractOutcome outcome = extract_exception_groups(state, library, files, "pw", receiver);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.failed_file, "two.dll");
  EXPECT_EQ(outcome.kind, archive::ErrorKind::crc_mismatch);
  ASSERT_EQ(library.command_lines.size(), 2u);
  EXPECT_EQ(library.command_lines[0],
            "x  \"C:\\setup.exe\" -hide -y \"C:\\App\\x\\\" \"one.dll\"  -p\"pw\"");
  EXPECT_EQ(state.exception_group_count, 2);
  EXPECT_EQ(state.completed_phase_count, 1);  // the failed group is not counted as done
  EXPECT_EQ(state.excluded_files, "one.dll,two.dll,");
  EXPECT_TRUE(files.is_directory("C:\\App\\x"));
  EXPECT_TRUE(files.is_directory("C:\\Two"));
  EXPECT_EQ(reports, 2);  // the end report of each group
}

TEST(CreateDirectoryChain, DrivePathsOnly) {
  TempRoot root;
  platform::fake::FakeFileSystem files(root.path);
  EXPECT_TRUE(create_directory_chain(files, "C:\\a\\b\\c"));
  EXPECT_TRUE(files.is_directory("C:\\a\\b\\c"));
  EXPECT_TRUE(create_directory_chain(files, "C:\\a\\b\\"));  // trailing backslash: no empty part
  EXPECT_FALSE(create_directory_chain(files, "D:"));
  EXPECT_FALSE(create_directory_chain(files, "\\\\host\\folder"));
  EXPECT_FALSE(create_directory_chain(files, "C:\\x\\..\\y"));
  EXPECT_TRUE(files.is_directory("C:\\x"));  // levels before the refused one stay
  EXPECT_FALSE(files.exists("C:\\y"));
  EXPECT_FALSE(create_directory_chain(files, "C:\\p\\\\q"));
  EXPECT_FALSE(create_directory_chain(files, "C:\\.\\q"));
}

TEST(CreateDirectoryChain, ReportsTheLevelsItMadeAndNoneThatExisted) {
  TempRoot root;
  platform::fake::FakeFileSystem files(root.path);
  files.make_directories("C:\\a");
  std::vector<std::string> created;
  EXPECT_TRUE(create_directory_chain(files, "C:\\a\\b\\c", &created));
  EXPECT_EQ(created, (std::vector<std::string>{"C:\\a\\b", "C:\\a\\b\\c"}));
  created.clear();
  EXPECT_TRUE(create_directory_chain(files, "C:\\a\\b\\c", &created));
  EXPECT_TRUE(created.empty());
  EXPECT_FALSE(create_directory_chain(files, "C:\\x\\..\\y", &created));
  EXPECT_EQ(created, std::vector<std::string>{"C:\\x"});  // made before the refused level
}

}  // namespace
}  // namespace jev::install
