// Reproducible packages and volumes cut by pack: resealed archives keep their contents and
// lose their random IVs, two builds of the same inputs and key are the same bytes (also with
// SOURCE_DATE_EPOCH over fresh file times), and a payload cut into volumes lies beside the
// package with its count in the configuration. These run 7zz and fail saying so without it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "archive/archive_reader.h"
#include "archive/archive_source.h"
#include "archive/extractor.h"
#include "archive_reseal.h"
#include "common/codepage.h"
#include "common/digest.h"
#include "package_builder.h"
#include "seven_zip_tool.h"
#include "unit/host_files.h"
#include "unit/package/pe_fixture.h"

namespace jev::tools {
namespace {

namespace fs = std::filesystem;

using testing::slurp;
using testing::spill;

// Bytes that do not compress.
std::string noise(std::size_t size, std::uint32_t seed) {
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  return out;
}

// The names the engine reads from `archive` with `password`; empty when it does not open.
std::vector<std::u16string> engine_names(const std::string& bytes, const std::string& password) {
  auto opened = archive::open_archive(std::make_unique<archive::MemorySource>(
                                          std::vector<std::uint8_t>(bytes.begin(), bytes.end())),
                                      archive::password_context(password));
  std::vector<std::u16string> names;
  if (!opened.archive) return names;
  for (const archive::FileEntry& e : opened.archive->db.files) names.push_back(e.name);
  return names;
}

class Reproducible : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(run_program({"7zz", "i"}), 0) << "7zz is needed for this test (package 7zip)";
    std::string pattern = (fs::temp_directory_path() / "jevrepro.XXXXXX").string();
    dir = mkdtemp(pattern.data());
    spill(dir / "payload" / "app.txt", "application");
    spill(dir / "payload" / "sub" / "b.bin", noise(150000, 7));
    spill(dir / "config" / "data.ini", "[section]\r\nkey=1\r\n");
    spill(dir / "setup.exe", testing::make_pe_fixture());
  }
  void TearDown() override {
    unsetenv("SOURCE_DATE_EPOCH");
    fs::remove_all(dir);
  }
  PackOptions options(const std::string& output) const {
    PackOptions o;
    o.image_path = (dir / "setup.exe").string();
    o.payload_path = (dir / "payload").string();
    o.config_dir = (dir / "config").string();
    o.payload_password = common::utf8_to_gbk("密码 pw");  // GBK, as the project reader gives it
    o.key = "\x01\x02\x03";
    o.output_path = (dir / "out" / output).string();
    fs::create_directories(dir / "out");
    return o;
  }
  // Sets every payload entry's time to `when` (what a fresh checkout does).
  void touch_payload(fs::file_time_type when) {
    for (const auto& entry : fs::recursive_directory_iterator(dir / "payload")) {
      fs::last_write_time(entry.path(), when);
    }
    fs::last_write_time(dir / "payload", when);
  }
  int seven_zip(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"7zz"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv);
  }
  fs::path dir;
};

TEST_F(Reproducible, ResealingFixesTheIvsAndKeepsTheContents) {
  struct Case {
    const char* what;
    std::vector<std::string> switches;
  };
  const Case cases[] = {
      {"one solid folder", {}},
      {"a folder per file", {"-ms=off"}},
      {"stored", {"-mx0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes[2];
    for (int i = 0; i < 2; ++i) {
      const std::string archive = (dir / ("a" + std::to_string(i) + ".7z")).string();
      std::vector<std::string> args = {"a",        "-t7z",    "-bso0",    "-bsp0",
                                       "-pkey 密", "-mhe=on", "-mhc=off", archive};
      args.insert(args.end() - 1, c.switches.begin(), c.switches.end());
      args.push_back((dir / "payload").string() + "/*");
      ASSERT_EQ(seven_zip(args), 0);
      bytes[i] = slurp(archive);
      std::string error;
      ASSERT_TRUE(reseal_archive(archive, "key 密", error)) << error;
      EXPECT_EQ(slurp(archive).size(), bytes[i].size());
      EXPECT_EQ(seven_zip({"t", "-bso0", "-pkey 密", archive}), 0);
      const auto names = engine_names(slurp(archive), common::utf8_to_gbk("key 密"));
      EXPECT_EQ(names.size(), 3u) << "the engine does not read the resealed header";
      EXPECT_EQ(names, engine_names(bytes[i], common::utf8_to_gbk("key 密")));
      bytes[i] = slurp(archive);
    }
    EXPECT_EQ(bytes[0], bytes[1]) << "the same inputs resealed differ";
  }
  // Without encryption there is nothing to fix; a compressed header cannot be resealed.
  const std::string plain = (dir / "plain.7z").string();
  ASSERT_EQ(seven_zip({"a", "-bso0", plain, (dir / "payload").string() + "/*"}), 0);
  const std::string before = slurp(plain);
  std::string error;
  EXPECT_TRUE(reseal_archive(plain, "", error)) << error;
  EXPECT_EQ(slurp(plain), before);
  const std::string packed = (dir / "packed.7z").string();
  ASSERT_EQ(seven_zip({"a", "-bso0", "-px", "-mhe=on", packed, (dir / "payload").string() + "/*"}),
            0);
  EXPECT_FALSE(reseal_archive(packed, "x", error));
  EXPECT_NE(error.find("-mhc=off"), std::string::npos) << error;
}

TEST_F(Reproducible, TheSameInputsAndKeyGiveTheSameBytes) {
  std::string error;
  ASSERT_TRUE(build_package(options("first.exe"), error)) << error;
  ASSERT_TRUE(build_package(options("second.exe"), error)) << error;
  EXPECT_EQ(slurp(dir / "out" / "first.exe"), slurp(dir / "out" / "second.exe"));

  // Another key gives another package.
  PackOptions other = options("other.exe");
  other.key = "\x01\x02\x04";
  ASSERT_TRUE(build_package(other, error)) << error;
  EXPECT_NE(slurp(dir / "out" / "first.exe"), slurp(dir / "out" / "other.exe"));

  // A fresh checkout: every time newer. The times are inputs, so the package differs; with
  // SOURCE_DATE_EPOCH before both checkouts they are clamped and the bytes are the same.
  const auto now = fs::file_time_type::clock::now();
  touch_payload(now - std::chrono::hours(1));
  ASSERT_TRUE(build_package(options("old.exe"), error)) << error;
  touch_payload(now);
  ASSERT_TRUE(build_package(options("new.exe"), error)) << error;
  EXPECT_NE(slurp(dir / "out" / "old.exe"), slurp(dir / "out" / "new.exe"));
  setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  BuildReport report;
  PackOptions clamped = options("clamped-new.exe");
  clamped.report = &report;
  ASSERT_TRUE(build_package(clamped, error)) << error;
  EXPECT_TRUE(report.times_clamped);
  EXPECT_EQ(report.epoch.value_or(0), 1700000000);
  touch_payload(now - std::chrono::hours(1));
  ASSERT_TRUE(build_package(options("clamped-old.exe"), error)) << error;
  EXPECT_EQ(slurp(dir / "out" / "clamped-new.exe"), slurp(dir / "out" / "clamped-old.exe"));
  EXPECT_EQ(slurp(dir / "payload" / "app.txt"), "application") << "the payload was changed";

  setenv("SOURCE_DATE_EPOCH", "yesterday", 1);
  EXPECT_FALSE(build_package(options("bad.exe"), error));
  EXPECT_NE(error.find("SOURCE_DATE_EPOCH"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir / "out" / "bad.exe"));
}

TEST_F(Reproducible, VolumesLieBesideThePackage) {
  PackOptions o = options("setup.exe");
  o.volumes.size = 64 * 1024;
  o.volumes.base = "演示";
  spill(dir / "out" / "演示.004", "left by an earlier build");
  spill(dir / "out" / "演示.005", "and another");
  BuildReport report;
  o.report = &report;
  std::string error;
  ASSERT_TRUE(build_package(o, error)) << error;
  ASSERT_EQ(report.volumes.volumes.size(), 3u);
  std::string joined;
  for (int i = 1; i <= 3; ++i) {
    const fs::path volume = dir / "out" / ("演示.00" + std::to_string(i));
    joined += slurp(volume);
    EXPECT_EQ(report.volumes.volumes[i - 1].size, fs::file_size(volume));
    if (i < 3) {
      EXPECT_EQ(fs::file_size(volume), 64u * 1024);
    }
  }
  EXPECT_EQ(report.volumes.removed.size(), 2u);
  EXPECT_FALSE(fs::exists(dir / "out" / "演示.004"));
  EXPECT_EQ(seven_zip({"t", "-bso0", "-p密码 pw", (dir / "out" / "演示.001").string()}), 0);
  // The package holds an empty payload section and the count in its configuration.
  const std::string package = slurp(dir / "out" / "setup.exe");
  EXPECT_NE(package.find("JEV-mark=7zipdataA\x01JEV-mark=7zipdataB\x01"), std::string::npos);
  EXPECT_LT(package.size(), joined.size());
  const std::vector<std::string> lines = describe_build(report);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_NE(lines[0].find("volumes      3 beside the package"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("演示.001  65,536 bytes"), std::string::npos) << lines[1];

  // A count the project states or names that the cut does not give: nothing is left.
  for (int variant = 0; variant < 2; ++variant) {
    fs::remove_all(dir / "out");
    PackOptions wrong = options("setup.exe");
    wrong.volumes.size = 64 * 1024;
    wrong.volumes.base = "演示";
    if (variant == 0) wrong.volumes.expected_count = 2;
    if (variant == 1) wrong.volumes.names = {"a.001", "a.002"};
    EXPECT_FALSE(build_package(wrong, error));
    EXPECT_NE(error.find("gives 3"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_empty(dir / "out")) << "a failed build left files";
  }
}

}  // namespace
}  // namespace jev::tools
