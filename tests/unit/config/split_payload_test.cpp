// The payload copy and the split volumes beside the package.
#include "config/split_payload.h"

#include <gtest/gtest.h>

#include "common/exit_codes.h"
#include "config/config_texts.h"
#include "config/startup.h"
#include "package/markers.h"
#include "unit/config/config_fixture.h"

namespace jev::config {
namespace {

using platform::fake::ProcessExit;
using testing::ConfigFixture;
using testing::ini_section;
using testing::RecordingView;

static_assert(k_exit_missing_volume == common::k_exit_package_damaged,
              "a missing volume is an incomplete package");

// Three digits are the minimum width and not a limit: 12 is padded to ".012", while 1000 keeps its
// four digits.
TEST(VolumeSuffix, ThreeDigitsAndMoreWhenNeeded) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {1, ".001"}, {12, ".012"}, {123, ".123"}, {999, ".999"}, {1000, ".1000"}, {12345, ".12345"}};
  for (const auto& [i, suffix] : cases) EXPECT_EQ(volume_suffix(i), suffix) << i;
}

// The dot belongs to the result, so "a." gives "." and not empty text. A name that begins with its
// only dot is extension as a whole.
TEST(FileExtension, FromTheLastDot) {
  EXPECT_EQ(file_extension("a.7z.001"), ".001");
  EXPECT_EQ(file_extension("a"), "");
  EXPECT_EQ(file_extension("a."), ".");
  EXPECT_EQ(file_extension(".001"), ".001");
}

TEST(ParsePackagingMode, ThresholdAfterTheFirstDash) {
  struct Case {
    const char* mode;
    bool has_copy;
    std::int64_t threshold;
  };
  // A copy needs some text after the first dash, so "7z-" asks for none. "a-5-6" takes the 5
  // between the dashes, "-20" needs nothing before the dash, and "7z-x" still asks for a copy,
  // with threshold 0 because x is no number.
  const Case cases[] = {{"", false, 0},    {"7z", false, 0},      {"7z-", false, 0},
                        {"7z-0", true, 0}, {"7z-100", true, 100}, {"a-5-6", true, 5},
                        {"-20", true, 20}, {"7z-x", true, 0}};
  for (const auto& c : cases) {
    const PayloadCopyRule rule = parse_packaging_mode(c.mode);
    EXPECT_EQ(rule.has_copy, c.has_copy) << c.mode;
    EXPECT_EQ(rule.threshold_mib, c.threshold) << c.mode;
  }
}

class SplitVolumes : public ConfigFixture {
 protected:
  // The numbered series takes its file names from the product name, hence App.001, App.002 and so
  // on in the tests.
  SplitVolumes() { settings.product_name = "App"; }

  void put(const std::string& name, const std::string& bytes = "v") {
    // A failed ASSERT leaves only this helper, and the test that called it goes on.
    ASSERT_TRUE(fake.files.write_text("C:\\pkg\\" + name, bytes));
  }
  // Runs the check and returns the exit code, or -1 when the program went on.
  int run() {
    try {
      // The fake platform ends the process by throwing ProcessExit. Catching it lets a test look
      // at the files, the messages and the state afterwards.
      resolve_split_volumes(state, platform, view, settings);
    } catch (const ProcessExit& exit) {
      return exit.code;
    }
    return -1;
  }

  PayloadSettings settings;
  RecordingView view;
};

// Without a volume size the payload path is the last volume of the series, here App.003 for a
// count of 3.
TEST_F(SplitVolumes, NumberedSeriesEndsAtTheLastVolume) {
  settings.volume_count = 3;
  for (const char* name : {"App.001", "App.002", "App.003"}) put(name);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(state.payload_path, "C:\\pkg\\App.003");
  EXPECT_TRUE(view.calls.empty());
  EXPECT_TRUE(state.made_temp_files.empty());  // the user's volumes are never this run's
}

TEST_F(SplitVolumes, NumberedSeriesWithVolumeSizeStartsAtTheFirst) {
  settings.volume_count = 3;
  // A volume size is the only difference from the test before, and it moves the payload path from
  // the last volume to the first.
  settings.volume_size = "10M";
  for (const char* name : {"App.001", "App.002", "App.003"}) put(name);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(state.payload_path, "C:\\pkg\\App.001");
}

TEST_F(SplitVolumes, MissingVolumeStopsWithMessageAndExitCode) {
  settings.volume_count = 3;
  put("App.001");
  // Volume 3 is there but volume 2 is not, so the check has to stop at the gap. The message names
  // C:\pkg\App.002.
  put("App.003");
  // The unpacked configuration (it holds the payload password) goes before the process ends;
  // the volumes beside the package stay.
  const std::string temp = fake.files.temp_folder();
  state.made_config_dir = temp + "1.tmp\\";
  ASSERT_TRUE(fake.files.write_text(temp + "1.tmp\\data.ini", "safe=secret"));
  EXPECT_EQ(run(), k_exit_missing_volume);
  EXPECT_FALSE(fake.files.exists(temp + "1.tmp"));
  EXPECT_TRUE(fake.files.exists("C:\\pkg\\App.001"));
  ASSERT_EQ(fake.interaction.message_boxes.size(), 1u);
  const auto& box = fake.interaction.message_boxes[0];
  EXPECT_EQ(box.text, std::string(k_missing_volume_text) + "C:\\pkg\\App.002");
  EXPECT_EQ(box.caption, k_missing_volume_title);
  EXPECT_EQ(box.style, 0u);  // one OK button
  EXPECT_EQ(fake.system.exit_code, k_exit_missing_volume);
}

TEST_F(SplitVolumes, MissingVolumeInABackgroundInstallShowsNoMessage) {
  // By the default switch on the command line, or by the configured install mode.
  const std::string background_mode = ini_section(
      k_main_section, {{"\xB0\xB2\xD7\xB0\xC4\xA3\xCA\xBD", std::string(k_mode_background)}});
  // No volume is ever written, so App.001 is missing in both rounds. The first has the switch and
  // an empty data.ini, the second has no switch and the mode in data.ini.
  for (const auto& [arguments, ini] :
       {std::pair<std::string, std::string>{" -hp", ""}, {"", background_mode}}) {
    fake.interaction.message_boxes.clear();
    fake.facts.own_command_line = "\"C:\\pkg\\setup.exe\"" + arguments;
    write_config_file("data.ini", ini);
    // Both rounds share one fixture. The mode is cleared so that one left by the switch in the
    // first round cannot silence the second.
    state.install_mode.clear();
    settings.volume_count = 1;
    EXPECT_EQ(run(), k_exit_missing_volume);
    EXPECT_TRUE(fake.interaction.message_boxes.empty()) << arguments;
  }
}

// A list of names does nothing without a positive count: with 0 and with -2 the missing x.001 is
// not looked for and the path stays as it was.
TEST_F(SplitVolumes, NoVolumeCountNoChange) {
  state.payload_path = "C:\\pkg\\setup.exe";
  for (int n : {0, -2}) {
    settings.volume_count = n;
    settings.volume_names = "x.001";
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(state.payload_path, "C:\\pkg\\setup.exe");
  }
}

TEST_F(SplitVolumes, ListOfNumberedNamesIsNotJoined) {
  settings.volume_count = 3;
  // The trailing plus adds no fourth item. The names already carry volume numbers, so the path is
  // the first of them in place, and no window opens because nothing is joined.
  settings.volume_names = "d.7z.001+d.7z.002+d.7z.003+";
  for (const char* name : {"d.7z.001", "d.7z.002", "d.7z.003"}) put(name);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(state.payload_path, "C:\\pkg\\d.7z.001");
  EXPECT_TRUE(view.calls.empty());
}

// The count and the list agree, but the second name has no file, which ends the run just as a gap
// in the numbered series does.
TEST_F(SplitVolumes, ListChecksEveryNumberedNameForExistence) {
  settings.volume_count = 2;
  settings.volume_names = "d.001+d.002";
  put("d.001");
  EXPECT_EQ(run(), k_exit_missing_volume);
  EXPECT_EQ(fake.interaction.message_boxes.at(0).text,
            std::string(k_missing_volume_text) + "C:\\pkg\\d.002");
}

// "data.bin" has no volume number, which in a longer list would lead to a join. With one item the
// file is used where it lies.
TEST_F(SplitVolumes, SingleItemIsNeverJoined) {
  settings.volume_count = 1;
  settings.volume_names = "data.bin";
  put("data.bin");
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(state.payload_path, "C:\\pkg\\data.bin");
}

TEST_F(SplitVolumes, OtherExtensionJoinsAfterTestingOnlyTheFirst) {
  settings.volume_count = 3;
  // The second and third names do not exist: the check has ended before them.
  settings.volume_names = "part.7z+gone.002+gone.003";
  put("part.7z", "first");
  EXPECT_EQ(run(), -1);
  const std::string temp = fake.files.temp_folder();
  // The joined file is a new one in the temporary folder. Its exact name varies, so only the
  // folder at the start and the last 12 characters are compared.
  EXPECT_EQ(state.payload_path.substr(0, temp.size()), temp);
  EXPECT_EQ(state.payload_path.substr(state.payload_path.size() - 12), ".tmpdatas.7z");
  EXPECT_EQ(view.calls, (std::vector<std::string>{"open", "unzipped", "close"}));
  EXPECT_TRUE(fake.interaction.message_boxes.empty());
  // The joined file is entered as this run's own, unlike volumes used in place.
  EXPECT_EQ(state.made_temp_files, std::vector<std::string>{state.payload_path});
}

TEST_F(SplitVolumes, JoinConcatenatesInListOrderFromThePackageDirectory) {
  // Started from another current directory, with names that hold blanks.
  fake.files.paths().current_directory = "C:\\Windows";
  settings.volume_count = 3;
  settings.volume_names = "my part.a+b b.002+c.bin";
  put("my part.a", "AAA");
  put("b b.002", "BB");
  // The explicit length keeps the zero byte, which would otherwise end the text. The joined file
  // is 3 + 2 + 3 = 8 bytes, so a join that stopped at a zero would show.
  put("c.bin", std::string("C\0C", 3));
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(fake.files.read_text(state.payload_path), std::string("AAABBC\0C", 8));
}

TEST_F(SplitVolumes, VolumeNumberThousandHasFourDigits) {
  settings.volume_count = 1000;
  // Uses volume_suffix for the names, so the files run from App.001 to App.999 and then App.1000.
  // With no volume size, the last one is the payload path.
  for (int i = 1; i <= 1000; ++i) put("App" + volume_suffix(i));
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(state.payload_path, "C:\\pkg\\App.1000");
}

// ---- payload copy

class PayloadCopy : public ConfigFixture {
 protected:
  // A package: image bytes, then the payload section, then `tail` bytes.
  void write_package(const std::string& content, std::size_t tail = 0) {
    std::string bytes = "MZ-image";
    bytes += '\0';
    bytes += std::string(package::k_payload_start) + '\x01' + content;
    bytes += std::string(package::k_payload_end) + '\x01';
    bytes += std::string(tail, 'z');
    ASSERT_TRUE(fake.files.write_text(state.own_path, bytes));
  }
  std::string copied() { return fake.files.read_text(state.payload_path).value_or("<none>"); }

  RecordingView view;
};

// The package is only some dozens of bytes long, yet threshold 0 opens the window. There is no
// percentage, because the section ends within the first chunk.
TEST_F(PayloadCopy, ThresholdZeroAlwaysOpensTheWindow) {
  write_package("7z-payload");
  copy_payload_out(state, platform, view, PayloadCopyRule{true, 0});
  EXPECT_EQ(copied(), "7z-payload");
  EXPECT_EQ(state.payload_path.substr(state.payload_path.size() - 6), ".7zjev");
  EXPECT_EQ(view.calls, (std::vector<std::string>{"open", "close"}));
  EXPECT_EQ(state.made_temp_files, std::vector<std::string>{state.payload_path});
}

TEST_F(PayloadCopy, SmallPackageBelowThresholdHasNoWindow) {
  write_package("7z-payload");
  // The threshold is 1 MiB and the package is far smaller. Only the window is left out; the
  // payload is copied all the same.
  copy_payload_out(state, platform, view, PayloadCopyRule{true, 1});
  EXPECT_EQ(copied(), "7z-payload");
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(PayloadCopy, LargePackageReportsPercentagesBetweenChunks) {
  // Three 15 MiB chunks: the section ends in the third, so two reports come first.
  const std::string content(31 * 1048576, 'p');
  write_package(content);
  copy_payload_out(state, platform, view, PayloadCopyRule{true, 31});
  ASSERT_EQ(view.calls.size(), 4u);
  EXPECT_EQ(view.calls[0], "open");
  // The first report is for offset 1, which rounds down to 0. The second is 15728641 * 100 /
  // 32505903 = 48.38, cut to 48.
  EXPECT_EQ(view.calls[1], "0%");
  EXPECT_EQ(view.calls[2], "48%");  // 1-based offset 15728641 of 32505903 bytes
  EXPECT_EQ(view.calls[3], "close");
  EXPECT_EQ(copied().size(), content.size());
}

TEST_F(PayloadCopy, MissingSectionLeavesAnEmptyTemporaryFile) {
  ASSERT_TRUE(fake.files.write_text(state.own_path, "MZ-image only"));
  copy_payload_out(state, platform, view, PayloadCopyRule{true, 0});
  EXPECT_EQ(copied(), "");
}

TEST_F(PayloadCopy, BothMechanismsTheVolumesWin) {
  write_package("inner");
  write_config_file("data.ini", testing::ini_section(k_main_section,
                                                     {{std::string(k_key_packaging_mode), "7z-0"},
                                                      {std::string(k_key_volume_count), "1"},
                                                      {std::string(k_key_volume_names), "v.001"}}));
  ASSERT_TRUE(fake.files.write_text("C:\\pkg\\v.001", "volume"));
  // The copy runs first and accounts for the single open and close. The volume check comes after
  // it and replaces the path, and since v.001 is used in place it adds no window calls.
  prepare_payload(state, platform, view);
  EXPECT_EQ(state.payload_path, "C:\\pkg\\v.001");
  EXPECT_EQ(view.calls, (std::vector<std::string>{"open", "close"}));
}

TEST_F(PayloadCopy, NoPackagingModeKeepsThePackage) {
  write_package("inner");
  state.payload_path = state.own_path;
  // "7z" has no dash, so no copy is asked for, and no volume count is given. The path set above
  // must come through unchanged.
  write_config_file("data.ini", testing::ini_section(k_main_section,
                                                     {{std::string(k_key_packaging_mode), "7z"}}));
  prepare_payload(state, platform, view);
  EXPECT_EQ(state.payload_path, state.own_path);
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(PayloadCopy, WithoutConfigurationNothingIsReadFromTheCurrentDirectory) {
  write_package("inner");
  state.config_dir.clear();
  state.payload_path = state.own_path;
  // With an empty config_dir, a bare "data.ini" would be looked up in the current directory. If
  // this file were read, the copy would open the window and the missing volume would end the run
  // with a message.
  ASSERT_TRUE(fake.files.write_text(
      "C:\\data.ini",
      testing::ini_section(k_main_section, {{std::string(k_key_packaging_mode), "7z-0"},
                                            {std::string(k_key_volume_count), "1"}})));
  prepare_payload(state, platform, view);
  EXPECT_EQ(state.payload_path, state.own_path);
  EXPECT_TRUE(view.calls.empty());
  EXPECT_TRUE(fake.interaction.message_boxes.empty());
}

// A machine of its own per case: the package in C:\pkg, the configuration in C:\cfg.
struct Machine {
  // Sets up the same paths as ConfigFixture, but as a plain struct, so a loop can make a new
  // machine for every case.
  Machine() {
    fake.facts.own_path = "C:\\pkg\\setup.exe";
    fake.apply_facts();
    fake.files.make_directories("C:\\cfg");
    fake.files.make_directories("C:\\pkg");
    state.config_dir = "C:\\cfg\\";
    state.own_path = "C:\\pkg\\setup.exe";
    state.run_dir = "C:\\pkg";
  }
  platform::fake::FakePlatform fake;
  // Initialized from fake, so it has to stay below it.
  platform::Platform platform = fake.platform();
  State state;
};

// A temporary folder that is full (or too small) fails the copy and the join that write into
// it: the start-up is told that the temporary folder, not the package, is at fault, and the
// clean-up leaves nothing of the run there.
TEST(TemporaryWrites, FailuresAreTheTemporaryFoldersAndLeaveNothing) {
  struct Case {
    const char* what;
    std::string mode;     // 安装包封装模式
    std::string volumes;  // 压缩分卷文件名
    // The number of bytes that may still be written, or no limit. The payload is 10 bytes, so 5
    // stops the copy midway; 3 is just the size of a.bin, so the join fails on b.bin.
    std::optional<std::uint64_t> limit;
    StartupFailure failure;
  };
  const Case cases[] = {
      {"copy, room to spare", "7z-0", "", std::nullopt, StartupFailure::none},
      {"copy, full disk", "7z-0", "", 0, StartupFailure::temp_unwritable},
      {"copy, room for part of it", "7z-0", "", 5, StartupFailure::temp_unwritable},
      {"join, room to spare", "", "a.bin+b.bin", std::nullopt, StartupFailure::none},
      {"join, full disk", "", "a.bin+b.bin", 0, StartupFailure::temp_unwritable},
      {"join, room for the first volume only", "", "a.bin+b.bin", 3,
       StartupFailure::temp_unwritable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new machine for each case, so no file, limit or failure from the case before can affect
    // this one.
    Machine machine;
    State& state = machine.state;
    platform::fake::FakeFileSystem& files = machine.fake.files;
    // The zero is added as a character, because inside the literal it would end the text there.
    const std::string package = std::string("MZ-image") + '\0' +
                                std::string(package::k_payload_start) + '\x01' + "7z-payload" +
                                std::string(package::k_payload_end) + '\x01';
    ASSERT_TRUE(files.write_text(state.own_path, package));
    ASSERT_TRUE(files.write_text("C:\\pkg\\a.bin", "AAA"));
    ASSERT_TRUE(files.write_text("C:\\pkg\\b.bin", "BBBB"));
    ASSERT_TRUE(files.write_text(
        state.config_dir + "data.ini",
        testing::ini_section(k_main_section,
                             {{std::string(k_key_packaging_mode), c.mode},
                              {std::string(k_key_volume_count), c.volumes.empty() ? "0" : "2"},
                              {std::string(k_key_volume_names), c.volumes}})));
    // Set only now, after the package, the volumes and data.ini are written, because the limit
    // would stop those writes too. It is lifted again before the checks.
    files.set_write_limit(c.limit);
    testing::RecordingView view;
    prepare_payload(state, machine.platform, view);
    files.set_write_limit(std::nullopt);
    EXPECT_EQ(state.startup_failure, c.failure);
    // Has to hold before the next check: an empty folder name would count as the start of every
    // path, and that check would prove nothing.
    ASSERT_FALSE(state.run_folder.empty());
    // rfind from position 0 can match only at the start, so this tests for a prefix. It holds for
    // failed cases as well: the path still points into the run's folder.
    EXPECT_EQ(state.payload_path.rfind(state.run_folder, 0), 0u) << state.payload_path;
    // The content is compared only after success. How much of a failed copy or join was written is
    // left open.
    if (c.failure == StartupFailure::none) {
      EXPECT_EQ(files.read_text(state.payload_path), c.volumes.empty() ? "7z-payload" : "AAABBBB");
    }
    cleanup_temp_files(state, package::io_of(machine.platform), true);
    // The temporary folder must be empty after failed cases too, so a half-written file and the
    // run's folder have to go as well.
    EXPECT_TRUE(files.list_directory(files.temp_folder()).empty());
    EXPECT_EQ(files.read_text("C:\\pkg\\a.bin"), "AAA");  // the volumes are the user's
  }
}

}  // namespace
}  // namespace jev::config
