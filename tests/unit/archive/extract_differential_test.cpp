// Archives made by 7zz across methods, filters, solid modes and encryption extract to exactly
// what 7zz itself extracts: same names (Chinese ones included), contents, empty files and
// empty directories; decoded on the calling thread alone and on four decoding threads.
#include <gtest/gtest.h>

#include <tuple>

#include "archive/extractor.h"
#include "archive/folder_decoder.h"
#include "archive/lzma2_segments.h"
#include "unit/archive/archive_test_support.h"

namespace jev::archive::test {
namespace {

// x86-like code: many E8/E9 call and jump opcodes for the branch filters to convert.
std::string code_bytes(std::size_t size, std::uint32_t seed) {
  std::string bytes = random_bytes(size, seed);
  // Opcodes sit 13 bytes apart and alternate: E8 at 0, 26, 52 and E9 at 13, 39, 65. The bound
  // keeps the opcode and its four operand bytes inside the buffer.
  for (std::size_t i = 0; i + 5 < size; i += 13) {
    bytes[i] = static_cast<char>(i % 26 == 0 ? 0xE8 : 0xE9);
    // This is the top byte of the 32-bit operand. The x86 filter converts only operands whose top
    // byte is 00 or FF, which random bytes would seldom give.
    bytes[i + 4] = 0;
  }
  return bytes;
}

// Sizes and seeds are fixed, so each case packs the same contents. The mix covers compressible
// text, code for the branch filters, noise, entries without data and a deeply nested path.
void write_corpus(const fs::path& dir) {
  write_host_file(dir / "readme.txt", text_bytes(300000, 1));
  write_host_file(dir / "bin" / "tool.exe", code_bytes(200000, 2));
  write_host_file(dir / "bin" / "noise.dat", random_bytes(70000, 3));
  write_host_file(dir / "empty.txt", "");
  fs::create_directories(dir / "empty_dir");
  write_host_file(dir / "a/b/c/d/e/f/g/h/i/j/deep.txt", text_bytes(5000, 4));
  // "中文目录/说明文件.txt" in UTF-8 on the host; 7zz stores it as UTF-16.
  write_host_file(dir / "\xE4\xB8\xAD\xE6\x96\x87\xE7\x9B\xAE\xE5\xBD\x95" /
                      "\xE8\xAF\xB4\xE6\x98\x8E\xE6\x96\x87\xE4\xBB\xB6.txt",
                  text_bytes(12345, 5));
  // Larger than the LZMA2 blocks of the "blocks" cases, so their streams reset the dictionary.
  write_host_file(dir / "big.txt", text_bytes(2500000, 6));
  write_host_file(dir / "bin" / "big.exe", code_bytes(1500000, 7));
  // The sizes run from 1000 to 2843 bytes and each file has its own seed, so contents swapped
  // between two files show up as a difference.
  for (int i = 0; i < 20; ++i) {
    write_host_file(dir / "many" / ("f" + std::to_string(i) + ".txt"),
                    text_bytes(1000 + i * 97, 10 + i));
  }
}

struct MatrixCase {
  const char* name;
  const char* switches;       // for 7zz a, password switch included
  const char* password_utf8;  // for 7zz x, or null
  const char* password_gbk;   // for our engine, or null
  bool blocks = false;        // an LZMA2 stream resets its dictionary inside a folder
};

// "中文密码": the same password in both encodings.
#define CHINESE_UTF8 "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAF\x86\xE7\xA0\x81"
// Macros rather than constants, so that the literal can be joined to a switch in the table, as in
// "-mhe=on -p" CHINESE_UTF8.
#define CHINESE_GBK "\xD6\xD0\xCE\xC4\xC3\xDC\xC2\xEB"

// Each name becomes part of a test name, an archive name and a destination directory, so it has to
// be unique and made of letters, digits and underscores. A row without a fifth value has blocks
// false, and its segments are not counted.
const MatrixCase k_matrix[] = {
    {"copy", "-m0=Copy", nullptr, nullptr},
    {"copy_plain_header", "-m0=Copy -mhc=off", nullptr, nullptr},
    {"lzma_fast", "-m0=LZMA -mx1", nullptr, nullptr},
    {"lzma_ultra", "-m0=LZMA -mx9", nullptr, nullptr},
    {"lzma2_fast", "-m0=LZMA2 -mx1", nullptr, nullptr},
    {"lzma2_normal", "-mx5", nullptr, nullptr},
    {"lzma2_ultra", "-m0=LZMA2 -mx9", nullptr, nullptr},
    {"lzma2_non_solid", "-m0=LZMA2 -ms=off", nullptr, nullptr},
    {"lzma2_folders_of_4", "-m0=LZMA2 -ms=4f", nullptr, nullptr},
    {"lzma2_blocks", "-m0=LZMA2:d=1m:c=1m -mmt=2", nullptr, nullptr, true},
    {"lzma2_blocks_in_folders", "-m0=LZMA2:d=1m:c=1m -ms=2m -mmt=2", nullptr, nullptr, true},
    {"bcj_lzma2_blocks", "-m0=BCJ -m1=LZMA2:d=1m:c=1m -mmt=2", nullptr, nullptr, true},
    {"bcj2_lzma2_blocks",
     "-m0=BCJ2 -m1=LZMA2:d=1m:c=1m -m2=LZMA -m3=LZMA -mb0s0:1 -mb0s1:2 -mb0s2:3 -mmt=2", nullptr,
     nullptr, true},
    {"aes_lzma2_blocks", "-m0=LZMA2:d=1m:c=1m -mmt=2 -psecret", "secret", "secret"},
    {"bcj_lzma2", "-m0=BCJ -m1=LZMA2", nullptr, nullptr},
    {"bcj2", "-m0=BCJ2 -m1=LZMA -m2=LZMA -m3=LZMA -mb0s0:1 -mb0s1:2 -mb0s2:3", nullptr, nullptr},
    {"bcj2_filter", "-mf=BCJ2", nullptr, nullptr},
    {"delta", "-m0=Delta:4 -m1=LZMA2", nullptr, nullptr},
    {"arm64", "-m0=ARM64 -m1=LZMA2", nullptr, nullptr},
    {"arm", "-m0=ARM -m1=LZMA2", nullptr, nullptr},
    {"armt", "-m0=ARMT -m1=LZMA2", nullptr, nullptr},
    {"deflate", "-m0=Deflate", nullptr, nullptr},
    {"aes_data", "-m0=LZMA2 -psecret", "secret", "secret"},
    {"aes_headers", "-m0=LZMA2 -psecret -mhe=on", "secret", "secret"},
    {"aes_copy_non_solid", "-m0=Copy -ms=off -psecret", "secret", "secret"},
    {"aes_chinese_password", "-mhe=on -p" CHINESE_UTF8, CHINESE_UTF8, CHINESE_GBK},
    {"bzip2", "-m0=BZip2", nullptr, nullptr},
    {"bzip2_multithreaded", "-m0=BZip2:d=900k:mt=4", nullptr, nullptr},
    {"bzip2_small_blocks_non_solid", "-m0=BZip2:d=100k -ms=off", nullptr, nullptr},
    {"bcj_bzip2", "-m0=BCJ -m1=BZip2:d=300k", nullptr, nullptr},
    {"aes_bzip2_headers", "-m0=BZip2 -psecret -mhe=on", "secret", "secret"},
    {"ppmd", "-m0=PPMd", nullptr, nullptr},
    {"ppmd_order32_256m", "-m0=PPMd:o=32:mem=256m", nullptr, nullptr},
    {"ppmd_order2_1m", "-m0=PPMd:o=2:mem=1m", nullptr, nullptr},
    {"ppmd_restarts_64k", "-m0=PPMd:o=16:mem=64k -ms=off", nullptr, nullptr},
    {"bcj_ppmd", "-m0=BCJ -m1=PPMd", nullptr, nullptr},
    {"aes_ppmd_headers", "-m0=PPMd:o=8:mem=4m -psecret -mhe=on", "secret", "secret"},
};

// The most segments that the LZMA2 stream of one of the archive's folders cuts into.
std::size_t most_segments(platform::FileSystem& files, const std::string& path) {
  OpenResult opened = open_archive(files, path, DecodeContext{});
  // Zero fails the caller's check for at least two segments, so an archive that does not open
  // cannot pass unnoticed. No password is given here, so this also holds for encrypted headers.
  if (!opened.archive) return 0;
  const Archive& archive = *opened.archive;
  std::size_t most = 0;
  for (std::size_t folder = 0; folder < archive.db.streams.folders.size(); ++folder) {
    const auto split = splittable_lzma2(archive.db.streams, folder);
    if (!split) continue;
    // Pack offsets are relative to the start of the packed data, hence the sum with data_offset().
    lzma2_segment_scanner scanner(
        *archive.source, archive.data_offset() + archive.pack_offsets[split->pack_stream],
        archive.db.streams.pack_sizes[split->pack_stream], split->unpack_size, split->window, 1);
    std::size_t count = 0;
    std::uint64_t next = 0;
    while (const auto segment = scanner.next()) {
      // Segments have to follow each other without gap or overlap: after one that begins at 0 with
      // 1048576 bytes, the next must begin at 1048576.
      EXPECT_EQ(segment->unpacked_begin, next);
      next += segment->unpacked_size;
      ++count;
    }
    // Catches a scan that ends before the whole stream is covered.
    EXPECT_EQ(next, split->unpack_size);
    // The maximum and not the sum: several folders of one segment each would otherwise look like a
    // stream that was cut.
    most = std::max(most, count);
  }
  return most;
}

// ArchiveTest already is the gtest fixture, so only the parameter interface is added. The tuple
// holds the matrix row and the number of threads.
class ExtractDifferential : public ArchiveTest,
                            public ::testing::WithParamInterface<std::tuple<MatrixCase, unsigned>> {
};

// One corpus is packed by 7zz, then extracted once by 7zz and once by the engine, and the two
// trees are compared. The reference is made first from the same archive, so both sides decode
// identical input.
TEST_P(ExtractDifferential, MatchesTheReferenceTool) {
  if (!have_tool()) return;
  const MatrixCase& c = std::get<0>(GetParam());
  const fs::path source = work_ / "src";
  write_corpus(source);
  const fs::path archive = make_archive(source, std::string(c.name) + ".7z", c.switches);
  // Without a password the switch is left out altogether, since a bare -p would mean something
  // else to 7zz.
  const std::string password_switch = c.password_utf8 ? "-p" + quoted(c.password_utf8) : "";
  const fs::path reference = reference_extract(archive, password_switch);

  // Checks the test's own premise: if 7zz had written a single block, the case would pass without
  // the engine ever meeting a dictionary reset inside a folder.
  if (c.blocks) {
    EXPECT_GE(most_segments(*files_, windows_path(archive)), 2u);
  }

  ExtractOptions options;
  options.destination = "C:\\out\\" + std::string(c.name);
  options.threads = std::get<1>(GetParam());
  std::optional<std::string> password;
  // A null pointer must not reach the string, and leaving the optional unset keeps "no password"
  // apart from an empty one.
  if (c.password_gbk) password = c.password_gbk;
  const ExtractResult result =
      extract_file(*files_, windows_path(archive), options, password, nullptr);
  // Not fatal, so the comparison below still runs and lists the files that a failed extraction
  // lacks.
  EXPECT_TRUE(result.complete) << result.first_failure().entry << ": "
                               << result.first_failure().message;
  // Comparing the difference with an empty string makes a failure print a few names instead of
  // megabytes of contents.
  EXPECT_EQ(
      tree_difference(host_tree(files_->host_path(options.destination)), host_tree(reference)), "");
}

// Combine runs each row with one thread and again with four, so a fault that only parallel
// decoding has shows as a failure of the _threads4 test alone.
INSTANTIATE_TEST_SUITE_P(Matrix, ExtractDifferential,
                         ::testing::Combine(::testing::ValuesIn(k_matrix),
                                            ::testing::Values(1u, 4u)),
                         [](const auto& info) {
                           // The suffix keeps the two runs of a row apart, as in
                           // lzma2_blocks_threads1 and lzma2_blocks_threads4; gtest needs unique
                           // names within a suite.
                           return std::string(std::get<0>(info.param).name) + "_threads" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace jev::archive::test
