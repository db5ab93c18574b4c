// The package builder: KEY resource patch, image cut, key parsing, companion files, and
// packages that round-trip through the section readers (those need 7zz).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "archive/archive_reader.h"
#include "archive/archive_source.h"
#include "common/des_text.h"
#include "common/digest.h"
#include "common/packed_data.h"
#include "package/archive_signature.h"
#include "package/section_reader.h"
#include "package_builder.h"
#include "pe_resource.h"
#include "seven_zip_tool.h"
#include "unit/host_files.h"
#include "unit/package/package_fixture.h"
#include "unit/package/pe_fixture.h"

namespace jev::tools {
namespace {

namespace fs = std::filesystem;
using namespace package::testing;
using testing::k_pe_fixture_data_at;
using testing::make_pe_fixture;

using testing::slurp;
using testing::spill;

// Owns one temporary directory: the constructor creates it and the destructor removes it with
// everything in it, also when an assertion ends the test early. Keep one object per directory,
// since a copy would remove the tree the first object still uses.
struct ScratchDir {
  fs::path path;
  ScratchDir() {
    // mkdtemp replaces the six X characters in the buffer it is given, so the pattern has to be a
    // writable string that ends in them.
    std::string pattern = (fs::temp_directory_path() / "jevpacktest.XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~ScratchDir() { fs::remove_all(path); }
};

TEST(PeResource, KeyResourceIsPatchedInPlace) {
  std::string image = make_pe_fixture();
  std::string error;
  // The lookup goes by type name and id together; the next test shows that KEZ with the usual id,
  // or KEY with id 251, is not found.
  auto span = find_named_type_resource(image, "key", 250, error);
  ASSERT_TRUE(span) << error;
  EXPECT_EQ(span->offset, k_pe_fixture_data_at);
  EXPECT_EQ(span->size, 3u);
  std::string patched = image;
  ASSERT_TRUE(patch_key_resource(patched, "\xA1\xB2\xC3", error)) << error;
  EXPECT_EQ(patched.substr(k_pe_fixture_data_at, 3), "\xA1\xB2\xC3");
  EXPECT_EQ(patched.size(), image.size());
  // The fixture's resource holds three zero bytes, so putting zeros back must give the original
  // image again. That proves the patch wrote nothing outside those three bytes.
  patched.replace(k_pe_fixture_data_at, 3, std::string(3, '\0'));
  EXPECT_EQ(patched, image);
}

TEST(PeResource, MissingOrMalformedResourceFailsClearly) {
  struct Case {
    const char* name;
    std::string image;
    const char* message_part;
  };
  // Damages one byte at 0x40 and leaves the start of the file alone, so the MZ check still passes
  // and the search fails at the next step, with "no PE header".
  std::string bad_pe = make_pe_fixture();
  bad_pe[0x40] = 'X';
  // Each image fails at a different step, and the message part shows which one. A resource of the
  // wrong size is refused rather than partly overwritten: the key is three bytes, so one of four
  // is an error. The cut at 0x210 keeps 528 bytes, which pass the MZ and PE checks but have no
  // usable resource section.
  const Case cases[] = {
      {"other type name", make_pe_fixture("KEZ"), "not found"},
      {"other id", make_pe_fixture("KEY", 251), "not found"},
      {"four bytes", make_pe_fixture("KEY", 250, "abcd"), "holds 4 bytes"},
      {"not an executable", "plain text", "no MZ"},
      {"no PE header", bad_pe, "no PE header"},
      {"truncated", make_pe_fixture().substr(0, 0x210), "no resource section"},
  };
  for (const Case& c : cases) {
    // patch_key_resource changes its argument, and the cases are const, so each one works on a
    // copy.
    std::string image = c.image;
    std::string error;
    EXPECT_FALSE(patch_key_resource(image, "abc", error)) << c.name;
    EXPECT_NE(error.find(c.message_part), std::string::npos) << c.name << ": " << error;
  }
}

TEST(PeResource, EveryTruncationIsRejectedWithoutReadingPastTheEnd) {
  const std::string image = make_pe_fixture();
  // The last length tried is k_pe_fixture_data_at + 2, where only the third key byte is missing.
  // One byte more and the resource would be complete, so the loop stops there.
  for (std::size_t length = 0; length < k_pe_fixture_data_at + 3; ++length) {
    std::string cut = image.substr(0, length);
    std::string error;
    EXPECT_FALSE(patch_key_resource(cut, "abc", error)) << length;
  }
}

// Three shapes of input: an image without a tag comes back whole, a package gives back what lies
// in front of its tag, and a package that starts with its tag gives an empty string.
TEST(PackBuilder, ImageIsCutInFrontOfAnExistingTag) {
  const std::string image = fake_image(20);
  EXPECT_EQ(image_before_tag(image), image);
  EXPECT_EQ(image_before_tag(make_package(image, "jev-1", "p", "c")), image);
  EXPECT_EQ(image_before_tag(make_package("", "jev-1", "p", "c")), "");
}

TEST(PackBuilder, KeyHexParsing) {
  std::string key;
  EXPECT_TRUE(parse_key_hex("a1B2c3", key));
  EXPECT_EQ(key, "\xA1\xB2\xC3");
  // A key is exactly six hex digits in either case, two for each byte. The list has an empty text,
  // five digits, eight digits and a letter that is no hex digit. "0x0102" has the right length of
  // six, so only its x gets it refused.
  for (const char* bad : {"", "a1b2c", "a1b2c3d4", "a1b2cg", "0x0102"}) {
    EXPECT_FALSE(parse_key_hex(bad, key)) << bad;
  }
}

TEST(PackBuilder, CompanionFilesInTheirStoredForms) {
  ScratchDir dir;
  // The four bytes in brackets are not valid UTF-8, so a text conversion on the way to the stored
  // form would show up as a difference after decoding.
  const std::string plain = "[\xBD\xE7\xC3\xE6]\r\nkey=value\r\n";
  spill(dir.path / "plain.ini", plain);
  struct Case {
    const char* kind;
    // A plain function pointer is enough because the lambdas below capture nothing. They bring the
    // different decoders to one signature and fix the DES key each kind is stored with: "GUI" for
    // guitext, "E" for except.
    std::string (*decode)(std::string_view);
  };
  const Case cases[] = {
      {"jevreg", [](std::string_view s) { return common::unpack_data(s); }},
      {"guitext", [](std::string_view s) { return common::des_decrypt_text(s, "GUI"); }},
      {"except", [](std::string_view s) { return common::des_decrypt_text(s, "E"); }},
  };
  for (const Case& c : cases) {
    std::string error;
    fs::path out = dir.path / c.kind;
    ASSERT_TRUE(
        store_companion_file(c.kind, (dir.path / "plain.ini").string(), out.string(), error))
        << error;
    std::string stored = slurp(out);
    // Decoding alone does not show that the file was encoded at all, so the stored bytes must also
    // differ from the input.
    EXPECT_NE(stored, plain) << c.kind;
    EXPECT_EQ(c.decode(stored), plain) << c.kind;
  }
  std::string error;
  // An unknown kind fails even though its input exists, and a known kind fails when its input is
  // missing.
  EXPECT_FALSE(store_companion_file("other", (dir.path / "plain.ini").string(),
                                    (dir.path / "x").string(), error));
  EXPECT_FALSE(store_companion_file("jevreg", (dir.path / "missing").string(),
                                    (dir.path / "x").string(), error));
}

// Compares the whole argument list in order: fixed head, switches of the layout and password,
// archive, then the files to add. A switch that is added, dropped or moved in compress_arguments
// has to be changed here as well.
TEST(PayloadLayout, ArchiverArguments) {
  struct Case {
    PayloadLayout layout;
    std::string password;
    std::vector<std::string> switches;  // between "-bsp0" and the archive
    const char* described;
  };
  // Block sizes in whole MiB are written with m, others in bytes: 1 << 20 gives c=1m, while 1536
  // << 10 is 1,572,864 bytes, or 1.5 MiB, and gives c=1572864b. A single block has no c= switch
  // and uses -mmt=2. A password brings -mhe=on together with -mhc=off, because reseal_archive
  // refuses an archive with a compressed header.
  const Case cases[] = {
      {{}, "", {"-m0=LZMA2:c=16m"}, "LZMA2, 16 MiB blocks, decodes in parallel"},
      {{.block_bytes = 1 << 20},
       "",
       {"-m0=LZMA2:c=1m"},
       "LZMA2, 1 MiB blocks, decodes in parallel"},
      {{.block_bytes = 1536 << 10},
       "",
       {"-m0=LZMA2:c=1572864b"},
       "LZMA2, 1572864 bytes blocks, decodes in parallel"},
      {{.one_block = true}, "", {"-mmt=2"}, "LZMA2, one solid block"},
      {{.one_block = true},
       "pw d",
       {"-mmt=2", "-ppw d", "-mhe=on", "-mhc=off"},
       "LZMA2, one solid block"},
      {{}, "x", {"-m0=LZMA2:c=16m", "-px", "-mhe=on", "-mhc=off"}, "LZMA2, 16 MiB blocks"},
      {{.one_block = true, .store_times = false},
       "k",
       {"-mmt=2", "-mtm=off", "-pk", "-mhe=on", "-mhc=off"},
       "LZMA2, one solid block"},
      // The progress line on standard error instead of no progress at all.
      {{.show_progress = true}, "", {"-m0=LZMA2:c=16m"}, "LZMA2, 16 MiB blocks"},
  };
  // The relative directory is expected as an absolute path, while the archive name stays as given.
  // The space in the name checks that the path remains one argument without added quotes.
  const std::string directory = fs::absolute("some dir").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.described);
    std::vector<std::string> expected = {archiver(), "a", "-t7z", "-y", "-bd", "-bso0", "-bsp0"};
    // Replaces the whole head, because progress needs two changes: -bd, which turns the indicator
    // off, goes away, and -bsp0 becomes -bsp2.
    if (c.layout.show_progress) expected = {archiver(), "a", "-t7z", "-y", "-bso0", "-bsp2"};
    expected.insert(expected.end(), c.switches.begin(), c.switches.end());
    expected.push_back("out.7z");
    expected.push_back(directory + "/*");
    EXPECT_EQ(compress_arguments("some dir", "out.7z", c.password, c.layout), expected);
    // rfind with position 0 is a starts-with test, so a description may go on after the expected
    // part. The password case relies on this and checks only the block size.
    EXPECT_EQ(describe_layout(c.layout).rfind(c.described, 0), 0u) << describe_layout(c.layout);
  }
}

// Builds a package with the real 7zz and reads it back with the section readers.
class PackRoundTrip : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so a missing 7zz gives this one message
  // instead of many later failures.
  void SetUp() override {
    ASSERT_EQ(run_program({"7zz", "i"}), 0) << "7zz is needed for this test (package 7zip)";
    fs::create_directories(dir.path / "payload" / "sub");
    spill(dir.path / "payload" / "app.txt", "application");
    spill(dir.path / "payload" / "sub" / "b.bin", counting_bytes(3000));
    fs::create_directories(dir.path / "config");
    spill(dir.path / "config" / "data.ini", "[section]\r\nkey=1\r\n");
    spill(dir.path / "setup.exe", make_pe_fixture());
  }
  // A complete, valid set of inputs that each test then changes. Without a new output_path, every
  // build in a test writes to the same package.exe.
  PackOptions options() const {
    PackOptions o;
    o.image_path = (dir.path / "setup.exe").string();
    o.payload_path = (dir.path / "payload").string();
    o.config_dir = (dir.path / "config").string();
    o.key = "\x01\x02\x03";
    o.output_path = (dir.path / "package.exe").string();
    return o;
  }
  // Loads `path` into the in-memory file system under a Windows name.
  std::string load(const fs::path& path, const std::string& name) {
    env.files.put(name, slurp(path));
    return name;
  }
  // 7zz is a separate process and cannot see the in-memory files, so the bytes go to a real file
  // first, the same one on each call. Returns the exit code, 0 when the archive tests well. The
  // password is passed for archives without encryption too, where 7zz does not need it.
  int seven_zip_test(const std::string& bytes, const std::string& password) {
    spill(dir.path / "check.7z", bytes);
    std::vector<std::string> argv = {"7zz", "t", (dir.path / "check.7z").string()};
    argv.push_back("-p" + password);
    return run_program(argv);
  }
  // googletest creates a new fixture object for each test, so both the directory and the in-memory
  // files start empty every time.
  ScratchDir dir;
  MemoryEnv env;
};

TEST_F(PackRoundTrip, SectionsReadBackFromABuiltPackage) {
  std::string error;
  ASSERT_TRUE(build_package(options(), error)) << error;
  const std::string package = load(dir.path / "package.exe", "C:\\Run\\package.exe");

  EXPECT_EQ(package::read_package_tag(env.io, package), "jev-1");

  // The image in the package is the input with only the three key bytes replaced; the builder puts
  // nothing else into it.
  std::string image = text(package::copy_image_before_tag(env.io, package));
  std::string expected_image = make_pe_fixture();
  expected_image.replace(k_pe_fixture_data_at, 3, "\x01\x02\x03");
  EXPECT_EQ(image, expected_image);

  std::uint32_t counter = 0;
  package::ForwardRead payload = package::read_section_forward(
      env.io, package, package::k_payload_start, package::k_payload_end, nullptr, &counter);
  ASSERT_TRUE(payload.complete);
  EXPECT_EQ(package::check_archive_signature(env.io, payload.temp_path), 0);
  EXPECT_EQ(seven_zip_test(env.files.get(payload.temp_path), "unused"), 0);

  package::Bytes config = package::read_section_backward(env.io, package, package::k_config_end,
                                                         package::k_config_start);
  // Must stop the test on failure, because the next line indexes into the section.
  ASSERT_GT(config.size(), 8u);
  // A 7z file starts with 37 7A, but the stored configuration has 0A as its second byte. 7zz
  // therefore cannot open it until restore_archive_signature has put the signature back, which is
  // done on a copy below.
  EXPECT_EQ(config[1], 0x0A);
  env.files.put("C:\\Temp\\data.7z", text(config));
  ASSERT_TRUE(package::restore_archive_signature(env.io, "C:\\Temp\\data.7z", 0));
  const std::string restored = env.files.get("C:\\Temp\\data.7z");
  // The configuration archive is encrypted with the hex MD5 of the three key bytes from options(),
  // so the key used here has to match the one set there.
  EXPECT_EQ(seven_zip_test(restored, common::md5_hex("\x01\x02\x03")), 0);
  // Headers are encrypted too: a wrong password cannot even list the archive.
  EXPECT_NE(seven_zip_test(restored, "wrong"), 0);
}

TEST_F(PackRoundTrip, RepackingAPackageKeepsOnlyItsImage) {
  std::string error;
  ASSERT_TRUE(build_package(options(), error)) << error;
  PackOptions again = options();
  // The order matters: the first package becomes the input image before output_path gets its new
  // name. The other way round, the build would look for its image in a file that does not exist
  // yet.
  again.image_path = again.output_path;
  again.output_path = (dir.path / "again.exe").string();
  again.key = "\x07\x08\x09";
  again.tag = "jev-2";
  ASSERT_TRUE(build_package(again, error)) << error;
  const std::string package = load(dir.path / "again.exe", "C:\\again.exe");
  EXPECT_EQ(package::read_package_tag(env.io, package), "jev-2");
  // The expected image carries the second key and no trace of the first, and it ends where the
  // first package's tag began. If the old sections had been kept, the comparison of the whole
  // image would fail.
  std::string expected_image = make_pe_fixture();
  expected_image.replace(k_pe_fixture_data_at, 3, "\x07\x08\x09");
  EXPECT_EQ(text(package::copy_image_before_tag(env.io, package)), expected_image);
}

TEST_F(PackRoundTrip, ReadyArchivePayloadIsStoredAsItIs) {
  const std::string archive = (dir.path / "ready.7z").string();
  std::string error;
  ASSERT_TRUE(compress_directory((dir.path / "payload").string(), archive, "", {}, error)) << error;
  PackOptions o = options();
  o.payload_path = archive;
  ASSERT_TRUE(build_package(o, error)) << error;
  const std::string package = load(dir.path / "package.exe", "C:\\p.exe");
  package::ForwardRead payload = package::read_section_forward(
      env.io, package, package::k_payload_start, package::k_payload_end, nullptr, nullptr);
  // Comparing bytes rather than file contents shows that a ready archive is not unpacked and
  // compressed again.
  EXPECT_EQ(text(payload.content), slurp(archive));
}

// The dictionary resets in the LZMA2 stream of each folder of `archive`: chunks whose control
// byte is 0x01 (stored, reset) or 0xE0..0xFF (LZMA, everything reset).
std::vector<int> lzma2_resets_per_folder(const std::string& archive_bytes) {
  // The reader only locates the folders and gets its own copy of the bytes; the chunks are then
  // walked in archive_bytes directly. No password is given, so this works only for archives
  // without encryption.
  auto opened =
      archive::open_archive(std::make_unique<archive::MemorySource>(std::vector<std::uint8_t>(
                                archive_bytes.begin(), archive_bytes.end())),
                            {});
  if (!opened.archive) {
    // ASSERT macros return without a value and cannot be used in a function that returns one, so
    // failures are added by hand and an empty list is returned.
    ADD_FAILURE() << opened.message;
    return {};
  }
  const archive::Archive& a = *opened.archive;
  std::vector<int> resets;
  for (const archive::Folder& folder : a.db.streams.folders) {
    // Method id 21 hex is LZMA2. With a second coder, such as a filter or encryption, the packed
    // bytes would not be the plain chunk stream that the loop below reads.
    if (folder.coders.size() != 1 ||
        folder.coders[0].method_id != std::vector<std::uint8_t>{0x21}) {
      ADD_FAILURE() << "a folder that is not plain LZMA2";
      return {};
    }
    // Pack offsets count from the start of the packed data, so data_offset() is added to get a
    // position in the file.
    const std::size_t start = a.data_offset() + a.pack_offsets[folder.first_pack_stream];
    const std::size_t end = start + a.db.streams.pack_sizes[folder.first_pack_stream];
    int count = 0;
    std::size_t at = start;
    while (at < end && archive_bytes[at] != 0) {
      // char may be signed. Without the cast a control byte such as 0xE0 would be negative, and
      // the comparisons with 0x80 and above would fail.
      const auto control = static_cast<unsigned char>(archive_bytes[at]);
      const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(archive_bytes[i]); };
      if (control == 0x01 || control >= 0xE0) ++count;
      if (control == 0x01 || control == 0x02) {
        // A stored chunk is a control byte, two size bytes holding the size minus one, high byte
        // first, and the data. For 01 00 04 the data is 5 bytes long and the step is 3 + 5 = 8.
        at += 3 + ((byte(at + 1) << 8) | byte(at + 2)) + 1;
      } else if (control >= 0x80) {
        // An LZMA chunk has its packed size minus one in bytes 3 and 4, and a properties byte
        // follows when the control byte is 0xC0 or more. For E0 FF FF 12 34 the packed size is
        // 0x1235, or 4661, and the step is 5 + 1 + 4661 = 4667.
        const std::size_t packed = ((byte(at + 3) << 8) | byte(at + 4)) + 1;
        at += 5 + (control >= 0xC0 ? 1 : 0) + packed;
      } else {
        // Control bytes 0x03 to 0x7F are not defined in LZMA2 and give no length to skip, so the
        // walk has to end here or it would never move on.
        ADD_FAILURE() << "bad LZMA2 control byte " << int(control);
        return {};
      }
    }
    // The loop should stop at the zero control byte inside the stream. Reaching end means that the
    // mark is absent or that a chunk length led past it.
    EXPECT_LT(at, end) << "the stream has no end mark";
    resets.push_back(count);
  }
  return resets;
}

// Text of `size` bytes that LZMA compresses but that does not repeat.
std::string varied_text(std::size_t size) {
  std::string out;
  // The fixed start value gives the same text on every run and makes a shorter text the beginning
  // of a longer one. The shared "word" prefix and the small range of numbers make it compressible.
  std::uint32_t state = 12345;
  while (out.size() < size) {
    state = state * 1103515245u + 12345u;
    out += "word" + std::to_string((state >> 16) % 5000) + ((state >> 8) % 9 == 0 ? "\n" : " ");
  }
  // The last word usually runs past the requested size, so the text is cut to the exact length.
  out.resize(size);
  return out;
}

TEST_F(PackRoundTrip, BlocksResetTheDictionaryAndOneBlockDoesNot) {
  fs::create_directories(dir.path / "big");
  spill(dir.path / "big" / "a.txt", varied_text(3 << 20));
  // Leaves out the first 1000 bytes, which makes both files together 4,193,304 bytes, just under 4
  // MiB. In blocks of 1 MiB that is three full blocks and a shorter fourth.
  spill(dir.path / "big" / "b.txt", varied_text(1 << 20).substr(1000));
  struct Case {
    PayloadLayout layout;
    // Inclusive bounds. One reset is the least possible, since an LZMA2 stream has to begin with
    // one, so exactly 1 means that the dictionary was kept through both files.
    int min_resets, max_resets;
  };
  const Case cases[] = {
      {{.block_bytes = 1 << 20}, 4, 5},  // 4 MiB less a little in blocks of 1 MiB
      {{.one_block = true}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe_layout(c.layout));
    // Both cases use this path, so the second archive has to replace the first. If the files
    // already packed in blocks were kept, the count for one block would not be 1.
    const fs::path archive = dir.path / "big.7z";
    std::string error;
    ASSERT_TRUE(
        write_payload_archive((dir.path / "big").string(), archive.string(), "", c.layout, error))
        << error;
    const std::vector<int> resets = lzma2_resets_per_folder(slurp(archive));
    // Both files must share one folder; otherwise each folder would add a starting reset of its
    // own and the bounds would not apply.
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_GE(resets[0], c.min_resets);
    EXPECT_LE(resets[0], c.max_resets);
    EXPECT_EQ(run_program({"7zz", "t", archive.string()}), 0);
  }
}

TEST_F(PackRoundTrip, PayloadCommandWritesTheArchiveBuildWouldStore) {
  const fs::path archive = dir.path / "payload.7z";
  for (const bool one_block : {false, true}) {
    std::vector<std::string> argv = {JEV_PACK_EXE, "payload", (dir.path / "payload").string(), "-o",
                                     archive.string()};
    if (one_block) argv.push_back("--one-block");
    ASSERT_EQ(run_program(argv), 0);
    EXPECT_EQ(run_program({"7zz", "t", archive.string()}), 0);
  }
  // Names the installer cannot record are refused, and no archive is left.
  fs::create_directories(dir.path / "foreign");
  spill(dir.path / "foreign" / "x\xE0\xB8\x81.txt", "text");
  // The loop above left an archive at this path. Without removing it, the check that a refused
  // payload leaves no file could not pass.
  fs::remove(archive);
  EXPECT_EQ(run_program(
                {JEV_PACK_EXE, "payload", (dir.path / "foreign").string(), "-o", archive.string()}),
            1);
  EXPECT_FALSE(fs::exists(archive));
}

TEST_F(PackRoundTrip, FailuresLeaveNoOutput) {
  struct Case {
    const char* name;
    // Each change gets the options and the scratch directory as arguments, because a lambda that
    // converts to a function pointer cannot capture the fixture.
    void (*change)(PackOptions&, const fs::path&);
  };
  const Case cases[] = {
      {"image without KEY",
       [](PackOptions& o, const fs::path& d) {
         spill(d / "plain.exe", make_pe_fixture("ABC"));
         o.image_path = (d / "plain.exe").string();
       }},
      {"missing payload",
       [](PackOptions& o, const fs::path& d) { o.payload_path = (d / "none").string(); }},
      {"payload not 7z",
       [](PackOptions& o, const fs::path& d) {
         o.payload_path = (d / "config" / "data.ini").string();
       }},
      {"empty config dir",
       [](PackOptions& o, const fs::path& d) {
         fs::create_directories(d / "empty");
         o.config_dir = (d / "empty").string();
       }},
  };
  for (const Case& c : cases) {
    // Fresh options for every case, so exactly one input is wrong. No case before it has built
    // anything at output_path, so a file found there would come from the failed build.
    PackOptions o = options();
    c.change(o, dir.path);
    std::string error;
    EXPECT_FALSE(build_package(o, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_FALSE(fs::exists(o.output_path)) << c.name;
  }
  // A test image without a KEY resource packs when the patch is switched off.
  PackOptions o = options();
  spill(dir.path / "plain.exe", "MZ plain image");
  o.image_path = (dir.path / "plain.exe").string();
  o.patch_key = false;
  std::string error;
  EXPECT_TRUE(build_package(o, error)) << error;
}

TEST_F(PackRoundTrip, PayloadsTheInstallerCannotTakeAreRefusedNamingFileAndCause) {
  // U+0E01 has no code page 936 form.
  const std::string thai = "x\xE0\xB8\x81.txt";
  fs::create_directories(dir.path / "foreign" / "sub");
  spill(dir.path / "foreign" / "sub" / thai, "text");
  const fs::path foreign_archive = dir.path / "foreign.7z";
  std::string error;
  // compress_directory packs the name without objecting, which is how the test gets a ready
  // archive with a name that build_package must then refuse.
  ASSERT_TRUE(
      compress_directory((dir.path / "foreign").string(), foreign_archive.string(), "", {}, error))
      << error;
  // The archive is named after the method, so use each method once per test: 7zz a adds to an
  // archive that already exists.
  auto made_with = [this](const std::string& method, std::vector<std::string> more = {}) {
    const fs::path archive = dir.path / (method + ".7z");
    std::vector<std::string> argv = {"7zz", "a", "-t7z", "-bd", "-m0=" + method};
    argv.insert(argv.end(), more.begin(), more.end());
    argv.push_back(archive.string());
    argv.push_back((dir.path / "payload" / "*").string());
    EXPECT_EQ(run_program(argv), 0);
    return archive.string();
  };
  // Names the installer's extraction refuses: device names in a directory, and in ready
  // archives a path that leaves the destination and an absolute one (7zz -spf keeps them).
  fs::create_directories(dir.path / "devices" / "sub");
  fs::create_directories(dir.path / "aux_dir");
  spill(dir.path / "devices" / "app.txt", "app");
  // Windows reserves device names with an extension too, so con.txt is as bad as the bare AUX
  // below. On the host that runs the test both are ordinary files.
  spill(dir.path / "devices" / "sub" / "con.txt", "a device name");
  spill(dir.path / "aux_dir" / "AUX", "a device name");
  spill(dir.path / "outside.txt", "outside");
  // Goes through a shell because 7zz has to start inside payload: "../outside.txt" must exist
  // relative to that directory and be stored in exactly this form. The single quotes allow spaces
  // in the paths, but not a single quote.
  auto with_full_path = [this](const std::string& name, const std::string& path) {
    const fs::path archive = dir.path / (name + ".7z");
    const std::string command = "cd '" + (dir.path / "payload").string() + "' && 7zz a -spf '" +
                                archive.string() + "' '" + path + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return archive.string();
  };
  const std::string absolute = (dir.path / "outside.txt").string();
  struct Case {
    std::string payload;
    std::vector<std::string> message_parts;
  };
  // The archives are made while this table is filled, before the loop starts. The foreign name
  // appears once as a directory and once as a ready archive, so both ways into build_package have
  // to give the same message.
  const Case cases[] = {
      {(dir.path / "foreign").string(), {"sub/" + thai, "code page 936"}},
      {foreign_archive.string(), {"sub/" + thai, "code page 936"}},
      {made_with("Deflate64"), {"Deflate64", "app.txt"}},
      {(dir.path / "devices").string(),
       {"payload entry \"sub/con.txt\" would be refused by the installer: ", "device name"}},
      {(dir.path / "aux_dir").string(), {"payload entry \"AUX\" would be refused", "device"}},
      {with_full_path("outside", "../outside.txt"),
       {"payload entry \"../outside.txt\" would be refused by the installer: ", "'..'"}},
      {with_full_path("absolute", absolute),
       {"payload entry \"" + absolute + "\" would be refused", "absolute"}},
  };
  for (const Case& c : cases) {
    PackOptions o = options();
    o.payload_path = c.payload;
    error.clear();
    EXPECT_FALSE(build_package(o, error)) << c.payload;
    // The message must name the payload itself as well as the entry and the cause.
    EXPECT_NE(error.find(c.payload), std::string::npos) << error;
    for (const std::string& part : c.message_parts) {
      EXPECT_NE(error.find(part), std::string::npos) << error;
    }
    EXPECT_FALSE(fs::exists(o.output_path)) << c.payload;
  }
  // Methods the installer decodes pass, filters and encryption included.
  PackOptions o = options();
  o.payload_path = made_with("LZMA", {"-mf=BCJ2", "-psecret"});
  EXPECT_TRUE(build_package(o, error)) << error;
  o.payload_path = made_with("BZip2");
  EXPECT_TRUE(build_package(o, error)) << error;
  // This archive has encrypted headers and options() sets no password, so the build must not
  // depend on reading the entry names to accept it.
  o.payload_path = made_with("PPMd", {"-mf=BCJ", "-psecret", "-mhe=on"});
  EXPECT_TRUE(build_package(o, error)) << error;
}

// Runs the real program: 0 for help, 2 for a command line it cannot accept, 1 when the command
// line is fine but the work fails. The two full build cases show the border: key "zz" gives 2,
// while "010203" gets past parsing and gives 1 for the missing image.
TEST(PackCommand, ExitCodes) {
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {
      {{}, 2},
      {{"--help"}, 0},
      {{"frobnicate"}, 2},
      {{"build", "--image", "x"}, 2},
      {{"build", "--image", "x", "--payload", "y", "--config", "z", "--key", "zz", "-o", "o"}, 2},
      {{"build", "--image", "/nonexistent/x", "--payload", "y", "--config", "z", "--key", "010203",
        "-o", "/nonexistent/o"},
       1},
      {{"store", "jevreg", "/nonexistent/in", "/nonexistent/out"}, 1},
      {{"payload"}, 2},
      {{"payload", "/nonexistent/dir"}, 2},
      {{"payload", "/nonexistent/dir", "-o", "/nonexistent/out.7z", "--tag", "x"}, 2},
      {{"payload", "/nonexistent/dir", "-o", "/nonexistent/out.7z"}, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {JEV_PACK_EXE};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // The first case has no arguments, so args[0] may be read only after the check for empty.
    EXPECT_EQ(run_program(argv), c.code) << (c.args.empty() ? "" : c.args[0]);
  }
}

}  // namespace
}  // namespace jev::tools
