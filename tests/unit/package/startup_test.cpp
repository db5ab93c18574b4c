// Install-mode start-up up to the extracted configuration, and the temp clean-up.
#include "config/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "archive/aes_key_cache.h"
#include "package/archive_signature.h"
#include "package_builder.h"
#include "platform/fake/fake_platform.h"
#include "seven_zip_tool.h"
#include "unit/package/package_fixture.h"
#include "unit/package/pe_fixture.h"

namespace jev::config {
namespace {

using namespace package::testing;
using package::frame_section;

// Start-up in these tests takes this path for its own program file, so an unsplit package is
// expected to name it as payload_path too.
constexpr const char* k_exe = "C:\\Run\\setup.exe";
// The configuration archive as the package stores it: the second byte is 0x0A where a 7z file has
// 'z'. The length 8 is given because the text contains a zero byte, at which a plain literal would
// end.
const std::string k_stored_config = std::string("7\x0A\xBC\xAF\x27\x1C\x00\x04", 8) + "config";

// One call of the extractor, kept so that a test can check how often it was called and with what.
struct Extraction {
  std::string archive, directory, password;
  std::string archive_bytes;  // data.7z as the extractor saw it
};

struct StartupEnv : MemoryEnv {
  State state;
  std::vector<Extraction> extractions;
  ConfigExtractor extractor = [this](const std::string& archive, const std::string& directory,
                                     const std::string& password) {
    // The archive's bytes are read during the call because the file lies in the directory that the
    // clean-up later removes.
    extractions.push_back({archive, directory, password, files.get(archive)});
    // What the archive would have held.
    files.put(directory + "data.ini", "[x]");
    // The subdirectory with a file in it makes the clean-up remove a tree and not just the files
    // at the top.
    files.create_directory(directory + "sub");
    files.put(directory + "sub\\skin.bmp", "BM");
    return ConfigExtraction::extracted;
  };
  StartupEnv() {
    // The configuration password is derived from this resource, so the password expected in the
    // tests below holds for the bytes 1, 2, 3 only.
    system.resources["KEY/250"] = {1, 2, 3};
    files.create_directory("C:\\Run");
  }
  // Only the arguments are replaced; the state, its counter and its recorded files stay as they
  // are.
  int run(std::vector<std::string> args) {
    state.launch_args = std::move(args);
    return prepare_config_steps(state, io, extractor);
  }
};

// The tag decides the mode, and without a tag an exact "test" as the first argument selects an
// install run.
TEST(Startup, RunModeFromTagOrTestArgument) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> args;
    int mode;
  };
  const std::string image = fake_image(10);
  const Case cases[] = {
      {"uninstall tag",
       image + frame_section(package::k_tag_start, package::k_tag_end, "jev-2"),
       {"C:\\App", "C:\\Work"},
       k_mode_uninstall},
      {"no tag", image, {}, k_mode_none},
      {"test argument, no overlay", image, {"test"}, k_mode_install},
      {"test argument must be exact", image, {"Test"}, k_mode_none},
      {"test argument only first", image, {"x", "test"}, k_mode_none},
  };
  for (const Case& c : cases) {
    StartupEnv env;
    env.files.put(k_exe, c.file);
    EXPECT_EQ(env.run(c.args), c.mode) << c.name;
    // A program without any package section is not a damaged package: having no mode is an
    // ordinary result here, in contrast to the cases with a broken tag in the next test.
    EXPECT_EQ(env.state.startup_failure, StartupFailure::none) << c.name;
    EXPECT_TRUE(env.extractions.empty()) << c.name;
  }
}

// A package damaged anywhere from its tag to its end is refused before anything is extracted
// or written; what a cut or a flipped byte leaves decides only the run mode it is refused in.
TEST(Startup, DamagedOrIncompletePackagesAreRefused) {
  const std::string image = fake_image(10);
  const std::string whole = make_package(image, "jev-1", "payload-bytes", k_stored_config);
  // The byte 1 behind the marker text makes the search skip the copy inside the image, which is
  // followed by a zero. Without it the offsets would point into the program part.
  const std::size_t tag_at = whole.find(std::string(package::k_tag_start) + '\x01');
  const std::size_t payload_at = whole.find(std::string(package::k_payload_start) + '\x01');
  const std::size_t config_at = whole.rfind(std::string(package::k_config_start) + '\x01');
  const std::size_t config_end_at = whole.rfind(std::string(package::k_config_end) + '\x01');
  // Changes one bit in a fresh copy, so whole stays intact for the other cases and for the control
  // run at the end.
  const auto flipped = [&whole](std::size_t at) {
    std::string copy = whole;
    copy[at] = static_cast<char>(copy[at] ^ 0x04);
    return copy;
  };
  struct Case {
    const char* name;
    std::string file;
    int mode;
  };
  // First byte of the tag's text, behind the start marker and its closing byte. The text "jev-1"
  // is 5 long, so tag_text + 5 is where the end marker begins.
  const std::size_t tag_text = tag_at + package::k_tag_start.size() + 1;
  // Damage in the tag leaves no readable mode, so the first four cases expect none; from the
  // payload on, the tag still reads "jev-1" and the refusal comes in install mode. For example,
  // flipping tag_text + 1 turns 'e' into 'a' and the tag into "jav-1". The cut at config_end_at -
  // 3 leaves 11 of the 14 configuration bytes and no end marker.
  const Case cases[] = {
      {"tag text flipped", flipped(tag_text + 1), k_mode_none},
      {"tag start marker flipped", flipped(tag_at + 3), k_mode_none},
      {"tag end marker flipped", flipped(tag_text + 5 + 2), k_mode_none},
      {"byte behind the tag's end marker flipped",
       flipped(tag_text + 5 + package::k_tag_end.size()), k_mode_none},
      {"cut after the tag", whole.substr(0, payload_at - 1), k_mode_install},
      {"cut in the payload", whole.substr(0, payload_at + 25), k_mode_install},
      {"cut in the configuration", whole.substr(0, config_end_at - 3), k_mode_install},
      {"configuration start marker flipped", flipped(config_at + 2), k_mode_install},
      {"configuration end marker flipped", flipped(config_end_at + 4), k_mode_install},
      {"no configuration section", whole.substr(0, config_at - 1), k_mode_install},
  };
  for (const Case& c : cases) {
    StartupEnv env;
    env.files.put(k_exe, c.file);
    EXPECT_EQ(env.run({}), c.mode) << c.name;
    EXPECT_EQ(env.state.startup_failure, StartupFailure::package_damaged) << c.name;
    EXPECT_TRUE(env.extractions.empty()) << c.name;
    EXPECT_EQ(env.state.config_dir, "") << c.name;  // nothing reads an empty configuration
  }
  // The control: the same bytes without damage must pass, otherwise the refusals above could come
  // from the fixture itself.
  StartupEnv intact;
  intact.files.put(k_exe, whole);
  EXPECT_EQ(intact.run({}), k_mode_install);
  EXPECT_EQ(intact.state.startup_failure, StartupFailure::none);
}

// With "test" and no configuration section, the files beside the program serve as the
// configuration, so a developer's own folder becomes config_dir.
TEST(Startup, TestRunWithoutOverlayUsesTheRunDirectoryAndKeepsIt) {
  StartupEnv env;
  env.files.put(k_exe, fake_image(10));
  env.files.put("C:\\Run\\data.ini", "[beside]");
  ASSERT_EQ(env.run({"test"}), k_mode_install);
  EXPECT_EQ(env.state.config_dir, "C:\\Run\\");
  EXPECT_EQ(env.state.config_ini_path, "C:\\Run\\data.ini");
  EXPECT_EQ(env.state.payload_path, k_exe);
  // The clean-up goes by what the run recorded as made and not by config_dir, so even the full
  // form, with true, leaves this folder alone.
  cleanup_temp_files(env.state, env.io, true);
  EXPECT_TRUE(env.files.exists("C:\\Run\\data.ini"));
  EXPECT_TRUE(env.files.exists(k_exe));
}

// The argument "test" changes nothing when the package brings its own configuration: the section
// is used and not the run directory.
TEST(Startup, ConfigurationSectionIsRepairedAndExtractedWithTheKeyPassword) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"test"}}) {
    StartupEnv env;
    env.files.put(k_exe, make_package(fake_image(50), "jev-1", "payload", k_stored_config));
    ASSERT_EQ(env.run(args), k_mode_install);
    // The run's folder and the configuration directory draw on the same counter: the first takes
    // 1000 and the second 1001.
    EXPECT_EQ(env.state.config_dir, "C:\\Temp\\jevsetup-1000\\1001.tmp\\");
    EXPECT_EQ(env.state.config_ini_path, "C:\\Temp\\jevsetup-1000\\1001.tmp\\data.ini");
    EXPECT_EQ(env.state.payload_path, k_exe);
    EXPECT_EQ(env.state.config_password, "520eba57017f5d2cbf967dd4ba953018");
    ASSERT_EQ(env.extractions.size(), 1u);
    const Extraction& x = env.extractions[0];
    EXPECT_EQ(x.archive, "C:\\Temp\\jevsetup-1000\\1001.tmp\\data.7z");
    EXPECT_EQ(x.directory, "C:\\Temp\\jevsetup-1000\\1001.tmp\\");
    EXPECT_EQ(x.password, env.state.config_password);
    // The extractor must already see the repaired archive: 0x0A has become 'z', and the rest is as
    // it was stored.
    EXPECT_EQ(x.archive_bytes, std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8) + "config");
    EXPECT_TRUE(env.files.is_directory("C:\\Temp\\jevsetup-1000\\1001.tmp"));
    // The lock stays beside the folder for as long as the run lasts, so that another installer
    // does not take the folder for an abandoned one.
    EXPECT_TRUE(env.files.exists("C:\\Temp\\jevsetup-1000.lock"));
  }
}

// The thread deriving the configuration key ahead tells whoever started it once, whatever the
// program file is: a starter waiting for a word that never comes would hang the installer.
TEST(Startup, KeyPreparationTellsItsStarterOnceWhateverTheFile) {
  struct Case {
    const char* name;
    // No value means that the program file does not exist at all, which must still lead to the
    // callback.
    std::optional<std::string> file;
    std::uint64_t derivations;
  };
  const std::string image = fake_image(10);
  const Case cases[] = {
      {"install package", make_package(image, "jev-1", "payload", k_stored_config), 1},
      {"uninstaller", image + frame_section(package::k_tag_start, package::k_tag_end, "jev-2"), 0},
      {"no tag", image, 0},
      {"no file", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    StartupEnv env;
    // A key of this test's own, so that no other test has derived it already.
    env.system.resources["KEY/250"] = {0x4b, 0x57, 0x55};
    if (c.file) env.files.put(k_exe, *c.file);
    // The key cache is shared by the whole process and its count includes the work of other tests,
    // so only the difference is compared.
    const std::uint64_t before = archive::aes_key_cache().derivations();
    int told = 0;
    prepare_configuration_key(env.io, [&told] { ++told; });
    // Exactly one call is required, also on the paths that derive nothing: none would leave the
    // starter waiting, and a second could reach one that has moved on.
    EXPECT_EQ(told, 1) << c.name;
    EXPECT_EQ(archive::aes_key_cache().derivations() - before, c.derivations) << c.name;
  }
}

// Start-up finds the tag behind the image and the configuration at the end without reading
// the payload between them: a package with a large payload starts like a small one.
TEST(Startup, ReadsLittleMoreThanTheImageWhateverThePayloadSize) {
  const std::string image = fake_image(50);
  std::int64_t small_read = 0;
  // The second payload is 63 MiB larger than the first, far more than the 4 MiB of extra reading
  // allowed below, so reading through it would fail the test.
  for (const std::size_t payload_size : {std::size_t{1} << 20, std::size_t{64} << 20}) {
    StartupEnv env;
    env.files.put(k_exe,
                  make_package(image, "jev-1", std::string(payload_size, 'p'), k_stored_config));
    ASSERT_EQ(env.run({}), k_mode_install);
    ASSERT_EQ(env.extractions.size(), 1u);
    EXPECT_EQ(env.extractions[0].archive_bytes,
              std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8) + "config");
    // The first pass sets the measure and so meets its own limit; the comparison counts in the
    // second pass.
    if (small_read == 0) small_read = env.files.bytes_read;
    EXPECT_LE(env.files.bytes_read, small_read + (4 << 20)) << payload_size;
  }
}

TEST(Startup, WithoutConfigurationSectionNothingPointsAtTheCurrentDirectory) {
  StartupEnv env;
  env.files.put(k_exe,
                fake_image(10) + frame_section(package::k_tag_start, package::k_tag_end, "jev-1"));
  ASSERT_EQ(env.run({}), k_mode_install);
  // Empty paths are what matters here: a bare "data.ini" would be looked up in whatever directory
  // happens to be current.
  EXPECT_EQ(env.state.config_dir, "");
  EXPECT_EQ(env.state.config_ini_path, "");
  EXPECT_EQ(env.state.config_password, "");
  EXPECT_TRUE(env.extractions.empty());
  // Nothing to remove, and no attempt at the empty path.
  const auto files_before = env.files.files.size();
  cleanup_temp_files(env.state, env.io, false);
  EXPECT_EQ(env.files.files.size(), files_before);
}

TEST(Startup, CleanupRemovesTheConfigurationTreeAndTheRecordedPayloadCopy) {
  StartupEnv env;
  env.files.put(k_exe, make_package(fake_image(50), "jev-1", "payload", k_stored_config));
  ASSERT_EQ(env.run({}), k_mode_install);
  const std::string dir = "C:\\Temp\\jevsetup-1000\\1001.tmp";
  // made_config_dir is the record of what this run created, and it is this field that the clean-up
  // follows.
  EXPECT_EQ(env.state.made_config_dir, dir + "\\");
  const std::string copy = "C:\\Temp\\jevsetup-1000\\beef.tmp.7zjev";
  env.files.put(copy, "copy");
  // Recording the copy is what allows its deletion; setting payload_path alone would not, as
  // CleanupNeverDeletesWhatThisRunDidNotMake shows.
  note_made_temp_file(env.state, copy);
  env.state.payload_path = copy;

  // With false the configuration tree goes but recorded files stay. The copy lies in the run's
  // folder, so folder and lock have to stay with it.
  cleanup_temp_files(env.state, env.io, false);
  EXPECT_FALSE(env.files.exists(dir));
  EXPECT_FALSE(env.files.exists(dir + "\\sub\\skin.bmp"));
  EXPECT_FALSE(env.files.exists(dir + "\\data.7z"));
  EXPECT_TRUE(env.files.exists(copy));
  EXPECT_TRUE(env.files.exists("C:\\Temp\\jevsetup-1000.lock"));  // the copy is still in use

  // With true the recorded copy goes as well. Nothing is left in the run's folder then, so the
  // folder and its lock can follow.
  cleanup_temp_files(env.state, env.io, true);
  EXPECT_FALSE(env.files.exists(copy));
  EXPECT_TRUE(env.state.made_temp_files.empty());
  EXPECT_FALSE(env.files.exists("C:\\Temp\\jevsetup-1000"));
  EXPECT_FALSE(env.files.exists("C:\\Temp\\jevsetup-1000.lock"));
  EXPECT_TRUE(env.files.exists(k_exe));
}

TEST(Startup, CleanupNeverDeletesWhatThisRunDidNotMake) {
  // Whatever the payload path is, and also when the temporary folder is a drive root (what the
  // system gives when it cannot name one), only recorded files and the made directory go.
  const char* payloads[] = {"C:\\Run\\setup.exe", "C:\\Run\\App.003", "C:\\Temp\\mine.7z",
                            "C:\\Temp\\user.tmp.7zjev"};
  for (const char* temp : {"C:\\Temp\\", "C:\\"}) {
    for (const char* payload : payloads) {
      // A new platform for each pair of folder and payload, eight in all, so that nothing deleted
      // or left over in one affects the next.
      platform::fake::FakePlatform fake;
      fake.files.make_directories(temp);
      fake.files.set_temp_folder(temp);
      platform::Platform platform = fake.platform();
      const package::Io io = package::io_of(platform);
      ASSERT_TRUE(fake.files.write_text(payload, "user data"));
      ASSERT_TRUE(fake.files.write_text("C:\\Temp\\other\\keep.txt", "user data"));
      State state;
      state.payload_path = payload;
      state.config_dir = "C:\\Temp\\other\\";  // named, but not made by this run
      // A file that really was made by the run and is recorded below; its removal shows that the
      // clean-up did its work and did not simply skip everything.
      const std::string made = new_temp_name(state, io, temp) + ".7zjev";
      ASSERT_TRUE(fake.files.write_text(made, "copy"));
      note_made_temp_file(state, made);
      cleanup_temp_files(state, io, true);
      EXPECT_TRUE(fake.files.exists(payload)) << payload << " with temp " << temp;
      EXPECT_TRUE(fake.files.exists("C:\\Temp\\other\\keep.txt")) << payload;
      EXPECT_FALSE(fake.files.exists(made)) << made;
    }
  }
  // A test run's configuration directory is the run directory: never removed.
  StartupEnv env;
  env.files.put(k_exe, fake_image(10));
  env.files.put("C:\\Run\\data.ini", "[x]");
  ASSERT_EQ(env.run({"test", "-hp"}), k_mode_install);
  cleanup_temp_files(env.state, env.io, true);
  EXPECT_TRUE(env.files.exists("C:\\Run\\data.ini"));
}

TEST(Startup, CleanupRemovesReadOnlyExtractedFiles) {
  platform::fake::FakePlatform fake;
  platform::Platform platform = fake.platform();
  const package::Io io = package::io_of(platform);
  State state;
  // The field is set by hand, without a start-up, because the clean-up needs no more than this to
  // know which directory to remove.
  state.made_config_dir = fake.files.temp_folder() + "1.tmp\\";
  const std::string file = state.made_config_dir + "sub\\data.ini";
  ASSERT_TRUE(fake.files.write_text(file, "[x]"));
  ASSERT_TRUE(fake.files.set_attributes(file, 0x01));  // read-only, as the archive stored it
  // The attribute has to be dealt with before the deletion, as Windows refuses to delete a
  // read-only file.
  cleanup_temp_files(state, io, false);
  EXPECT_FALSE(fake.files.exists(fake.files.temp_folder() + "1.tmp"));
}

// A configuration that cannot be extracted is the package's fault, one that cannot be written
// the temporary folder's; either way nothing reads what was half extracted, and its directory
// and the run's folder still go.
TEST(Startup, UnusableConfigurationIsRefusedAndItsDirectoryStillCleanedUp) {
  struct Case {
    ConfigExtraction extraction;
    int failing_writes;  // of data.7z
    StartupFailure failure;
  };
  // The first case is the control. The last has an extractor that would succeed, but the archive
  // itself cannot be written, which must count against the temporary folder and not the package.
  const Case cases[] = {
      {ConfigExtraction::extracted, 0, StartupFailure::none},
      {ConfigExtraction::damaged, 0, StartupFailure::package_damaged},
      {ConfigExtraction::write_failed, 0, StartupFailure::temp_unwritable},
      {ConfigExtraction::extracted, 1, StartupFailure::temp_unwritable},
  };
  for (const Case& c : cases) {
    StartupEnv env;
    const ConfigExtraction extraction = c.extraction;
    // Replaces the default extractor before run() hands it over. The result is captured by value,
    // while env is captured by reference because the extractor writes into its files.
    env.extractor = [&env, extraction](const std::string&, const std::string& directory,
                                       const std::string&) {
      env.files.put(directory + "half.ini", "part");  // what a failing extraction left
      return extraction;
    };
    env.files.put(k_exe, make_package(fake_image(50), "jev-1", "payload", k_stored_config));
    env.files.failing_writes = c.failing_writes;
    ASSERT_EQ(env.run({}), k_mode_install);
    EXPECT_EQ(env.state.startup_failure, c.failure);
    // On a failure config_dir is empty so that nobody reads the half-extracted files, while
    // made_config_dir must still name the directory until the clean-up has removed it.
    EXPECT_EQ(env.state.config_dir.empty(), c.failure != StartupFailure::none);
    cleanup_temp_files(env.state, env.io, false);
    // Here the run's folder and lock go even with false, since no payload copy was recorded that
    // would hold them back.
    EXPECT_TRUE(env.files.list_directory("C:\\Temp").empty());
    EXPECT_TRUE(env.state.made_config_dir.empty());
  }
}

// Counter 0 gives 1000 and counter 1 gives 1001. The counter lives in the state, so names made by
// different steps of one run do not collide.
TEST(Startup, NewTemporaryNamesUseTheStateCounter) {
  StartupEnv env;
  EXPECT_EQ(new_temp_name(env.state, env.io, "C:\\Temp\\"), "C:\\Temp\\1000.tmp");
  EXPECT_EQ(new_temp_name(env.state, env.io, "C:\\Temp\\"), "C:\\Temp\\1001.tmp");
  EXPECT_EQ(env.state.temp_name_counter, 2u);
}

}  // namespace
}  // namespace jev::config

// A package made by the builder (with the real 7zz), started in the fake platform: the
// configuration archive is found, repaired and opened by our own engine with the key password.
namespace jev::config {
namespace {

namespace fs = std::filesystem;

TEST(StartupWithBuiltPackage, ConfigurationIsExtractedAndCleanedUp) {
  ASSERT_EQ(tools::run_program({"7zz", "i"}), 0) << "7zz is needed for this test (package 7zip)";
  platform::fake::FakePlatform fake;
  const fs::path work = fake.root() / "work";
  fs::create_directories(work / "payload");
  // The subdirectory checks that the engine creates folders itself and that a path from the host's
  // archive is found again as skin\\a.bmp.
  fs::create_directories(work / "config" / "skin");
  std::ofstream(work / "payload" / "app.txt") << "application";
  // The bytes above 0x7F must come back unchanged, so neither the archive nor the extraction may
  // convert the text.
  std::ofstream(work / "config" / "data.ini") << "[\xC4\xBE\xD3\xE3]\r\nkey=1\r\n";
  std::ofstream(work / "config" / "skin" / "a.bmp") << "BM";
  std::ofstream(work / "setup.exe", std::ios::binary) << tools::testing::make_pe_fixture();
  tools::PackOptions options;
  options.image_path = (work / "setup.exe").string();
  options.payload_path = (work / "payload").string();
  options.config_dir = (work / "config").string();
  options.key = "\x01\x02\x03";
  // host_path gives the real file behind the fake path, so the builder, which works on the host,
  // writes the package to where start-up will look for it.
  options.output_path = fake.host_path("C:\\Run\\setup.exe").string();
  fs::create_directories(fake.host_path("C:\\Run"));
  std::string error;
  ASSERT_TRUE(tools::build_package(options, error)) << error;

  fake.facts.own_path = "C:\\Run\\setup.exe";
  // These must be the same three bytes as options.key: the platform's answer is set by hand here,
  // and with other bytes the derived password would not open the archive.
  fake.facts.set_resource("KEY", 250, {1, 2, 3});
  platform::Platform platform = fake.platform();
  const package::Io io = package::io_of(platform);
  State state;
  ASSERT_EQ(prepare_config_steps(state, io, engine_config_extractor(fake.files)), k_mode_install);
  EXPECT_EQ(state.config_password, "520eba57017f5d2cbf967dd4ba953018");
  ASSERT_FALSE(state.config_dir.empty());
  // Only the beginning is compared, which asks that the directory lies in the temporary folder
  // without fixing its number.
  EXPECT_EQ(state.config_dir.rfind(fake.files.temp_folder(), 0), 0u);
  EXPECT_EQ(fake.files.read_text(state.config_dir + "data.ini"), "[\xC4\xBE\xD3\xE3]\r\nkey=1\r\n");
  EXPECT_EQ(fake.files.read_text(state.config_dir + "skin\\a.bmp"), "BM");
  EXPECT_EQ(state.payload_path, "C:\\Run\\setup.exe");

  cleanup_temp_files(state, io, true);
  EXPECT_FALSE(fake.files.exists(state.config_dir + "data.ini"));
  EXPECT_FALSE(fake.files.exists(state.config_dir));
  // payload_path names the program file itself, but it was never recorded as made, so even the
  // full clean-up leaves it.
  EXPECT_TRUE(fake.files.exists("C:\\Run\\setup.exe"));
}

}  // namespace
}  // namespace jev::config
