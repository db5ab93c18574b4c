// setupx info / config on packages made by the builder: the report, the written configuration
// files with their plain forms, and the exit codes of damaged packages. Needs 7zz.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "package_builder.h"
#include "seven_zip_tool.h"
#include "unit/host_files.h"
#include "unit/package/pe_fixture.h"

namespace jev::tools {
namespace {

namespace fs = std::filesystem;

using testing::slurp;
// Runs setupx with its standard output captured into `out`; the exit code.
int setupx(const std::vector<std::string>& args, const fs::path& out) {
  // Arguments are wrapped in single quotes for the shell, so spaces are fine but an argument must
  // not contain a single quote itself.
  std::string command = std::string(JEV_SETUPX_EXE);
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " > '" + out.string() + "' 2>&1";
  int status = std::system(command.c_str());
  // A child that did not exit by itself, such as one ended by a signal, has no exit code; -1 then
  // matches none of the codes expected below.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Builds a complete package with the real archiver before each test, in a directory of its own
// that TearDown removes with everything in it. A failed assertion in SetUp keeps the test body
// from running on a half-built package.
class SetupxPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(run_program({"7zz", "i"}), 0) << "7zz is needed for this test (package 7zip)";
    std::string pattern = (fs::temp_directory_path() / "jevsetupx.XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer
    // rather than a constant one.
    dir = mkdtemp(pattern.data());
    fs::create_directories(dir / "payload");
    fs::create_directories(dir / "config");
    std::ofstream(dir / "payload" / "app.txt") << "application";
    std::ofstream(dir / "config" / "data.ini") << "[a]\r\nb=1\r\n";
    std::ofstream(dir / "gui.txt") << "[GUI]\r\nx=1\r\n";
    std::string error;
    // The readable text stays outside the config directory and only its stored form goes in. The
    // archive therefore has two entries, data.ini and GUItext.ini, which is the count the info
    // report is checked for.
    ASSERT_TRUE(store_companion_file("guitext", (dir / "gui.txt").string(),
                                     (dir / "config" / "GUItext.ini").string(), error));
    std::ofstream(dir / "setup.exe", std::ios::binary) << testing::make_pe_fixture();
    PackOptions o;
    o.image_path = (dir / "setup.exe").string();
    o.payload_path = (dir / "payload").string();
    o.config_dir = (dir / "config").string();
    // Three bytes, as long as the resource data that make_pe_fixture puts into the image by
    // default.
    o.key = "\x0A\x0B\x0C";
    o.output_path = (dir / "package.exe").string();
    ASSERT_TRUE(build_package(o, error)) << error;
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(SetupxPackage, InfoReportsTagSectionsAndTheOpenedConfiguration) {
  ASSERT_EQ(setupx({"info", (dir / "package.exe").string()}, dir / "out.txt"), 0);
  std::string report = slurp(dir / "out.txt");
  EXPECT_NE(report.find("jev-1"), std::string::npos) << report;
  EXPECT_NE(report.find("opens, 2 entries"), std::string::npos) << report;
  // The fixture image is 0x400 bytes, that is 1024, so this also shows that the image part of the
  // package kept its size.
  EXPECT_NE(report.find("image                  1024 bytes"), std::string::npos) << report;
}

TEST_F(SetupxPackage, ConfigWritesTheFilesAndTheirPlainForms) {
  ASSERT_EQ(setupx({"config", (dir / "package.exe").string(), "-o", (dir / "cfg").string()},
                   dir / "out.txt"),
            0)
      << slurp(dir / "out.txt");
  EXPECT_EQ(slurp(dir / "cfg" / "data.ini"), "[a]\r\nb=1\r\n");
  // The .plain file must give back the text of gui.txt, which closes the circle from
  // store_companion_file through the archive to setupx.
  EXPECT_EQ(slurp(dir / "cfg" / "GUItext.ini.plain"), "[GUI]\r\nx=1\r\n");
}

TEST_F(SetupxPackage, DamagedPackagesSayWhatIsMissing) {
  const std::string whole = slurp(dir / "package.exe");
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> extra;
    const char* message;
  };
  const Case cases[] = {
      {"no configuration section", whole.substr(0, whole.size() - 30), {}, "no configuration"},
      {"plain image", testing::make_pe_fixture(), {}, "no tag section"},
      {"wrong password", whole, {"-p", "nope"}, "does not open"},
  };
  for (const Case& c : cases) {
    // Each case overwrites the same file, and the stream closes at the end of the statement, so
    // setupx sees all the bytes.
    std::ofstream(dir / "damaged.exe", std::ios::binary) << c.bytes;
    std::vector<std::string> args = {"info", (dir / "damaged.exe").string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(setupx(args, dir / "out.txt"), 2) << c.name;
    EXPECT_NE(slurp(dir / "out.txt").find(c.message), std::string::npos)
        << c.name << ": " << slurp(dir / "out.txt");
  }
  // The package is intact here and only -o is left out, which gives 1; the exit code 2 is what the
  // damaged packages and the wrong password gave.
  EXPECT_EQ(setupx({"config", (dir / "package.exe").string()}, dir / "out.txt"), 1);
}

}  // namespace
}  // namespace jev::tools
