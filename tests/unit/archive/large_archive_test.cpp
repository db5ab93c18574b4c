// Sizes and positions past 4 GiB in the 7z engine: a sparse archive whose first file is
// 4 GiB + 100 bytes (stored, all zeros, a hole on disk) and whose second file lies behind it.
// A 32-bit build (preset host32) would wrap any size, offset or total kept in 32 bits.
#include <gtest/gtest.h>

#include <fstream>

#include "archive/archive_reader.h"
#include "archive/extractor.h"
#include "common/crc32.h"
#include "unit/archive/archive_test_support.h"

namespace jev::archive::test {
namespace {

constexpr std::uint64_t k_big_size = (std::uint64_t{4} << 30) + 100;
const std::string k_tail = "stored past 4 GiB.\n";

// A 7z NUMBER: a first byte whose leading 1 bits count the bytes that follow.
void put_number(std::string& out, std::uint64_t value) {
  int extra = 0;
  while (extra < 8 && value >= std::uint64_t{1} << (7 * (extra + 1))) ++extra;
  const auto mask = static_cast<std::uint8_t>(0xFF00u >> extra);
  const std::uint64_t high = extra < 8 ? value >> (8 * extra) : 0;
  out += static_cast<char>(mask | high);
  for (int i = 0; i < extra; ++i) out += static_cast<char>(value >> (8 * i));
}

void put_le(std::string& out, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out += static_cast<char>(value >> (8 * i));
}

// Plain header: two Copy folders (big.bin without CRC, tail.txt with one) and their names.
std::string header() {
  std::string h("\x01\x04\x06\x00\x02\x09", 6);  // header, streams, pack info at 0, 2 streams
  put_number(h, k_big_size);
  put_number(h, k_tail.size());
  h += std::string("\x00\x07\x0B\x02\x00", 5);      // end; unpack info, 2 folders, not external
  h += std::string("\x01\x01\x00\x01\x01\x00", 6);  // each: 1 coder, id size 1, Copy
  h += '\x0C';
  put_number(h, k_big_size);
  put_number(h, k_tail.size());
  h += std::string("\x0A\x00\x40", 3);  // CRCs: only the second folder's
  put_le(h, common::crc32(k_tail), 4);
  h += std::string("\x00\x00\x05\x02\x11", 5);  // end, end; files info: 2 files, names
  std::string names;
  for (const std::string name : {"big.bin", "tail.txt"}) {
    for (char c : name) names += std::string{c, '\0'};
    names += std::string(2, '\0');
  }
  put_number(h, names.size() + 1);
  h += '\0';  // not external
  h += names;
  h += std::string("\x00\x00", 2);
  return h;
}

class LargeArchive : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    const std::string next = header();
    std::string start("7z\xBC\xAF\x27\x1C\x00\x04", 8);
    std::string fields;
    put_le(fields, k_big_size + k_tail.size(), 8);
    put_le(fields, next.size(), 8);
    put_le(fields, common::crc32(next), 4);
    put_le(start, common::crc32(fields), 4);
    std::ofstream out(work_ / "big.7z", std::ios::binary | std::ios::trunc);
    out << start << fields;
    out.seekp(static_cast<std::streamoff>(32 + k_big_size));
    out << k_tail << next;
    ASSERT_TRUE(out.good()) << "cannot write the sparse archive";
  }
};

TEST_F(LargeArchive, HeaderSizesAndOffsetsKeepSixtyFourBits) {
  const OpenResult opened = open_archive(*files_, "C:\\work\\big.7z", {});
  ASSERT_TRUE(opened.archive) << opened.message;
  const Archive& a = *opened.archive;
  EXPECT_GT(a.source->size(), k_big_size);
  ASSERT_EQ(a.db.files.size(), 2u);
  EXPECT_EQ(a.db.files[0].size, k_big_size);
  EXPECT_EQ(a.db.files[1].size, k_tail.size());
  ASSERT_EQ(a.pack_offsets.size(), 2u);
  EXPECT_EQ(a.pack_offsets[1], k_big_size);
  EXPECT_EQ(a.start.next_header_offset, k_big_size + k_tail.size());
}

TEST_F(LargeArchive, FileBehindFourGiBExtractsAndChecksOut) {
  ExtractOptions options;
  options.destination = "C:\\out";
  options.include = {"tail.txt"};
  const ExtractResult result = extract_file(*files_, "C:\\work\\big.7z", options, {}, nullptr);
  EXPECT_TRUE(result.complete) << result.first_failure().message;
  EXPECT_EQ(files_->read_text("C:\\out\\tail.txt"), k_tail);
}

TEST_F(LargeArchive, ProgressTotalIsTheSixtyFourBitSum) {
  ExtractOptions options;
  options.destination = "C:\\out";
  std::vector<ProgressReport> reports;
  const auto stop_at_first = [&reports](const ProgressReport& r) {
    reports.push_back(r);
    return false;
  };
  const ExtractResult result =
      extract_file(*files_, "C:\\work\\big.7z", options, {}, stop_at_first);
  EXPECT_TRUE(result.stopped);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports[0].total, k_big_size + k_tail.size());
  EXPECT_LT(reports[0].written, k_big_size);
}

}  // namespace
}  // namespace jev::archive::test
