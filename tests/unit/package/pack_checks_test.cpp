// What pack checks before and while it builds, and what it tells the publisher: the payload
// check with the payload password, the output's folder before any work, and the command line's
// feedback (--version, --quiet, the summary's image and bitness). Needs 7zz.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/codepage.h"
#include "package_builder.h"
#include "seven_zip_tool.h"
#include "unit/host_files.h"
#include "unit/package/pe_fixture.h"

namespace jev::tools {
namespace {

namespace fs = std::filesystem;
using testing::make_pe_fixture;

using testing::slurp;
using testing::spill;

// What a run of a tool printed, and its exit code.
struct ToolRun {
  int code = -1;
  std::string out, err;
};

class PackChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(run_program({"7zz", "i"}), 0) << "7zz is needed for this test (package 7zip)";
    std::string pattern = (fs::temp_directory_path() / "jevpackchecks.XXXXXX").string();
    dir = mkdtemp(pattern.data());
    spill(dir / "payload" / "app.txt", "application");
    spill(dir / "config" / "data.ini", "[section]\r\nkey=1\r\n");
    spill(dir / "setup.exe", make_pe_fixture());
    // U+0E01 has no code page 936 form: the installer cannot record this entry.
    spill(dir / "foreign" / "x\xE0\xB8\x81.txt", "text");
    spill(dir / "project.toml", "[package]\npayload = \"payload\"\n[product]\nname = \"x\"\n");
  }
  void TearDown() override {
    set_archiver("7zz");
    fs::remove_all(dir);
  }
  PackOptions options() const {
    PackOptions o;
    o.image_path = (dir / "setup.exe").string();
    o.payload_path = (dir / "payload").string();
    o.config_dir = (dir / "config").string();
    o.key = "\x01\x02\x03";
    o.output_path = (dir / "package.exe").string();
    return o;
  }
  // A 7z archive of the payload directory made by 7zz itself, with `more` switches.
  std::string ready_archive(const std::string& name, const std::vector<std::string>& more) {
    const fs::path archive = dir / name;
    std::vector<std::string> argv = {"7zz", "a", "-t7z", "-bd"};
    argv.insert(argv.end(), more.begin(), more.end());
    argv.push_back(archive.string());
    argv.push_back((dir / "payload" / "*").string());
    EXPECT_EQ(run_program(argv), 0);
    return archive.string();
  }
  ToolRun pack(const std::vector<std::string>& args, const std::string& program = JEV_PACK_EXE) {
    std::string command = "'" + program + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    command += " >'" + (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / "out.txt"),
            slurp(dir / "err.txt")};
  }
  fs::path dir;
};

TEST_F(PackChecks, ThePayloadIsCheckedWithItsPassword) {
  const std::string gbk_password = common::utf8_to_gbk("密码");
  struct Case {
    const char* name;
    std::string payload;
    std::string password;  // GBK
    const char* message;   // nullptr: builds
  };
  const Case cases[] = {
      // Encrypted headers no longer hide an entry the installer cannot record.
      {"foreign name", (dir / "foreign").string(), "pw", "code page 936"},
      // A password outside ASCII: the archive opens with it as the installer hands it over.
      {"GBK password", (dir / "payload").string(), gbk_password, nullptr},
      {"ready archive, same password", ready_archive("same.7z", {"-ppw", "-mhe=on"}), "pw",
       nullptr},
      {"ready archive, other password", ready_archive("other.7z", {"-pother", "-mhe=on"}), "pw",
       "does not open with the payload password"},
      // Without a password there is nothing to open the headers with: a warning only.
      {"ready archive, no password", ready_archive("hidden.7z", {"-pother", "-mhe=on"}), "",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PackOptions o = options();
    o.payload_path = c.payload;
    o.payload_password = c.password;
    std::string error;
    EXPECT_EQ(build_package(o, error), c.message == nullptr) << error;
    if (c.message) {
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
      EXPECT_FALSE(fs::exists(o.output_path));
    }
    fs::remove(o.output_path);
  }
  // The archive pack payload writes with that password opens in 7zz with its UTF-8 form.
  std::string error;
  const fs::path archive = dir / "payload.7z";
  ASSERT_TRUE(
      write_payload_archive((dir / "payload").string(), archive.string(), gbk_password, {}, error))
      << error;
  EXPECT_EQ(run_program({"7zz", "t", "-p密码", archive.string()}), 0);
}

TEST_F(PackChecks, TheOutputFolderIsCheckedBeforeAnyWork) {
  // An archiver that cannot start: reaching the compression would say so instead.
  set_archiver((dir / "no-such-7zz").string());
  struct Case {
    fs::path output;
    const char* message;
  };
  const Case cases[] = {
      {dir / "missing" / "setup.exe", "does not exist"},
      {dir / "payload", "is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    PackOptions o = options();
    o.output_path = c.output.string();
    std::string error;
    EXPECT_FALSE(build_package(o, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(
        write_payload_archive((dir / "payload").string(), c.output.string(), "", {}, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  EXPECT_TRUE(fs::is_directory(dir / "payload"));
  EXPECT_FALSE(fs::exists(dir / "missing"));

  // pack build PROJECT.toml reports it among the project's problems, before anything is done.
  const ToolRun run = pack({"build", (dir / "project.toml").string(), "--7z",
                            (dir / "no-such-7zz").string(), "--image", (dir / "setup.exe").string(),
                            "-o", (dir / "missing" / "setup.exe").string()});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("error: -o: the folder"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("could not run"), std::string::npos) << run.err;
}

TEST_F(PackChecks, TheCommandLineSaysWhatItBuilt) {
  const ToolRun version = pack({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("pack ", 0), 0u) << version.out;

  const std::vector<std::string> build = {"build",   (dir / "project.toml").string(),
                                          "--image", (dir / "setup.exe").string(),
                                          "-o",      (dir / "package.exe").string()};
  const ToolRun summary = pack(build);
  ASSERT_EQ(summary.code, 0) << summary.err;
  EXPECT_NE(summary.out.find("  image        " + (dir / "setup.exe").string() + " (64-bit)\n"),
            std::string::npos)
      << summary.out;
  EXPECT_EQ(summary.out.find("note"), std::string::npos) << summary.out;
  // Not a terminal: no progress line in a log.
  EXPECT_EQ(summary.err, "");

  std::vector<std::string> quiet = build;
  quiet.push_back("--quiet");
  fs::remove(dir / "package.exe");
  const ToolRun silent = pack(quiet);
  EXPECT_EQ(silent.code, 0) << silent.err;
  EXPECT_EQ(silent.out, "");
  EXPECT_EQ(silent.err, "");
  EXPECT_TRUE(fs::exists(dir / "package.exe"));
}

TEST_F(PackChecks, TheDefaultImageSaysThatItIsThe32BitOne) {
  // pack takes the setup.exe beside it when --image is not given.
  fs::create_directories(dir / "tool");
  fs::copy_file(JEV_PACK_BINARY, dir / "tool" / "pack");
  std::string image = make_pe_fixture();
  testing::put_u16(image, 0x44, 0x014C);  // machine: x86
  spill(dir / "tool" / "setup.exe", image);
  std::string program = (dir / "tool" / "pack").string();
  if (!std::string(JEV_TOOL_EMULATOR).empty()) {  // the copy runs through the emulator too
    spill(dir / "run-pack", "#!/bin/sh\nexec " JEV_TOOL_EMULATOR " '" + program + "' \"$@\"\n");
    fs::permissions(dir / "run-pack", fs::perms::owner_all);
    program = (dir / "run-pack").string();
  }
  const ToolRun run = pack(
      {"build", (dir / "project.toml").string(), "-o", (dir / "package.exe").string()}, program);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("image        " + (dir / "tool" / "setup.exe").string() + " (32-bit)"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("note         the default image is the 32-bit installer"),
            std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace jev::tools
