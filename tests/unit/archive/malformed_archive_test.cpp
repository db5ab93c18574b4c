// Damaged and hostile archives: truncation at many points, flipped bits, hand-made headers
// with huge counts, and entry names patched into traversal shapes. Each gives an error and no
// crash, and nothing is ever written outside the destination.
#include <gtest/gtest.h>

#include "archive/archive_reader.h"
#include "archive/extractor.h"
#include "common/crc32.h"
#include "unit/archive/archive_test_support.h"

namespace jev::archive::test {
namespace {

void put_le(std::string& bytes, std::size_t at, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A whole archive around a plain next header and packed data, with correct CRCs.
std::string raw_archive(const std::string& packed, const std::string& header) {
  std::string bytes("7z\xBC\xAF\x27\x1C\x00\x04", 8);
  bytes.resize(32);
  put_le(bytes, 12, packed.size(), 8);
  put_le(bytes, 20, header.size(), 8);
  put_le(bytes, 28, common::crc32(header), 4);
  put_le(bytes, 8, common::crc32(bytes.data() + 12, 20), 4);
  return bytes + packed + header;
}

class MalformedArchive : public ArchiveTest {
 protected:
  // Every file below the fake root except those under C:\work, C:\out and the reference tool's
  // own output.
  std::vector<std::string> files_outside() {
    std::vector<std::string> outside;
    for (const auto& [name, bytes] : host_tree(root_)) {
      if (name.rfind("C/work/", 0) == 0 || name.rfind("C/out/", 0) == 0 ||
          name.rfind("reference/", 0) == 0 || name.back() == '/') {
        continue;
      }
      outside.push_back(name);
    }
    return outside;
  }

  ExtractResult extract_bytes(const std::string& bytes) {
    write_host_file(work_ / "m.7z", bytes);
    ExtractOptions options;
    options.destination = "C:\\out";
    return extract_file(*files_, "C:\\work\\m.7z", options, {}, nullptr);
  }

  std::string sample(const std::string& switches) {
    const fs::path source = work_ / "src";
    write_host_file(source / "one.txt", text_bytes(40000, 1));
    write_host_file(source / "sub" / "two.bin", random_bytes(20000, 2));
    write_host_file(source / "three.txt", text_bytes(3000, 3));
    const std::string bytes = read_host_file(make_archive(source, "s.7z", switches));
    fs::remove_all(source);
    fs::remove(work_ / "s.7z");
    return bytes;
  }
};

TEST_F(MalformedArchive, TruncationAtManyPointsFailsCleanly) {
  if (!have_tool()) return;
  for (const char* switches : {"-m0=Copy", "-m0=LZMA2", "-m0=Copy -mhc=off"}) {
    const std::string bytes = sample(switches);
    for (std::size_t cut = 0; cut < bytes.size(); cut += 1 + bytes.size() / 41) {
      const ExtractResult result = extract_bytes(bytes.substr(0, cut));
      EXPECT_FALSE(result.complete) << switches << " cut at " << cut;
      EXPECT_FALSE(result.failures.empty());
    }
    for (std::size_t back = 1; back < 40; ++back) {
      EXPECT_FALSE(extract_bytes(bytes.substr(0, bytes.size() - back)).complete) << back;
    }
  }
  EXPECT_EQ(files_outside(), std::vector<std::string>{});
}

TEST_F(MalformedArchive, FlippedBitsGiveErrorsOrTheRightContents) {
  if (!have_tool()) return;
  for (const char* switches : {"-m0=Copy -mhc=off", "-m0=LZMA2"}) {
    const std::string bytes = sample(switches);
    write_host_file(work_ / "good.7z", bytes);
    const auto reference = host_tree(reference_extract(work_ / "good.7z"));
    for (std::size_t at = 0; at < bytes.size(); at += 1 + bytes.size() / 97) {
      std::string damaged = bytes;
      damaged[at] = static_cast<char>(damaged[at] ^ (1 << (at % 8)));
      fs::remove_all(files_->host_path("C:\\out"));
      const ExtractResult result = extract_bytes(damaged);
      if (result.complete) {
        EXPECT_EQ(tree_difference(host_tree(files_->host_path("C:\\out")), reference), "") << at;
      } else {
        EXPECT_FALSE(result.failures.empty()) << at;
      }
    }
  }
  // Flips inside a plain header are caught by its CRC even when the fields still parse.
  std::string bytes = sample("-m0=Copy -mhc=off");
  bytes[bytes.size() - 20] ^= 0x01;
  const ExtractResult result = extract_bytes(bytes);
  ASSERT_EQ(result.failures.size(), 1u);
  EXPECT_EQ(result.failures[0].kind, ErrorKind::damaged);
  EXPECT_EQ(files_outside(), std::vector<std::string>{});
}

TEST_F(MalformedArchive, HugeCountsAreRefusedWithoutHugeAllocations) {
  const std::string huge = "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F";  // 2^63 - 1
  const std::string headers[] = {
      // kHeader kFilesInfo numFiles=huge
      std::string("\x01\x05", 2) + huge + std::string("\x00\x00", 2),
      // kHeader kMainStreamsInfo kPackInfo pos 0, count huge
      std::string("\x01\x04\x06\x00", 4) + huge + std::string("\x09\x01\x00\x00\x00", 5),
      // kHeader kMainStreamsInfo kUnPackInfo kFolder numFolders=huge
      std::string("\x01\x04\x07\x0B", 4) + huge + std::string("\x00\x00", 2),
      // one folder with 2^20 coders
      std::string("\x01\x04\x07\x0B\x01\x00\xD0\x00\x00\x10", 10),
      // one coder with a property size of 2^60
      std::string("\x01\x04\x07\x0B\x01\x00\x01\x21", 8) + huge,
      // substreams: folder with a huge substream count
      std::string("\x01\x04\x06\x00\x01\x09\x01\x00\x07\x0B\x01\x00\x01\x00\x0C\x01\x00\x08\x0D",
                  19) +
          huge + std::string("\x00\x00", 2),
      // an encoded header whose folder claims to unpack to 2^62 bytes
      std::string("\x17\x06\x00\x01\x09\x01\x00\x07\x0B\x01\x00\x01\x00\x0C", 14) + huge +
          std::string("\x00\x00", 2),
      // names property with a size beyond the header
      std::string("\x01\x05\x01\x11", 4) + huge,
      // empty-stream vector for 2^20 files in a 10-byte header
      std::string("\x01\x05\xD0\x00\x00\x10\x0E\x01\x00\x00", 10),
  };
  for (const std::string& header : headers) {
    const OpenResult opened = open_archive(
        std::make_unique<MemorySource>(std::vector<std::uint8_t>(header.begin(), header.end())),
        {});
    (void)opened;  // the header alone is not an archive; the sealed one below is
    const std::string bytes = raw_archive("x", header);
    const OpenResult sealed = open_archive(
        std::make_unique<MemorySource>(std::vector<std::uint8_t>(bytes.begin(), bytes.end())), {});
    EXPECT_FALSE(sealed.archive);
    EXPECT_EQ(sealed.error, ErrorKind::damaged) << sealed.message;
  }
}

TEST_F(MalformedArchive, TraversalNamesAreRefusedAndNamedWhileOthersExtract) {
  if (!have_tool()) return;
  const fs::path source = work_ / "src";
  write_host_file(source / "good.txt", "good");
  write_host_file(source / "abcdefghijk", "evil");
  const std::string original = read_host_file(make_archive(source, "t.7z", "-m0=Copy -mhc=off"));
  std::string placeholder;
  for (char c : std::string("abcdefghijk")) placeholder += std::string{c, '\0'};
  const std::size_t at = original.find(placeholder);
  ASSERT_NE(at, std::string::npos);
  const char* patches[] = {"../evil.txt", "/tmp/evil.x", "C:\\evil.txt",
                           "d/../../e.x", "NUL.evil.xx", "a\\..\\..\\..\\"};
  for (const char* patch : patches) {
    std::string bytes = original;
    for (std::size_t i = 0; i < 11; ++i) bytes[at + 2 * i] = patch[i];
    reseal(bytes);
    fs::remove_all(files_->host_path("C:\\out"));
    const ExtractResult result = extract_bytes(bytes);
    EXPECT_FALSE(result.complete) << patch;
    ASSERT_EQ(result.failures.size(), 1u) << patch;
    EXPECT_EQ(result.failures[0].kind, ErrorKind::unsafe_path);
    EXPECT_EQ(result.failures[0].entry, patch);
    EXPECT_EQ(files_->read_text("C:\\out\\good.txt"), "good") << patch;
  }
  EXPECT_EQ(files_outside(), std::vector<std::string>{});
}

}  // namespace
}  // namespace jev::archive::test
