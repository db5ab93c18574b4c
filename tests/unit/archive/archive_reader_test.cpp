// Opening archives: the parsed entries of a 7zz archive, an archive found inside a package
// file behind a decoy signature, and volume series opened from any of their volumes.
#include "archive/archive_reader.h"

#include <gtest/gtest.h>

#include "archive/extractor.h"
#include "common/crc32.h"
#include "unit/archive/archive_test_support.h"

namespace jev::archive::test {
namespace {

// The tests here share one small source tree, so the names and sizes they expect come from
// small_archive.
class ArchiveReader : public ArchiveTest {
 protected:
  // Covers four cases: a file in a subfolder, a 5000-byte file, a file without content and a
  // folder without files. The switches choose the coder, so a test can vary the packing while the
  // entries stay the same.
  fs::path small_archive(const std::string& switches) {
    const fs::path source = work_ / "src";
    write_host_file(source / "dir" / "b.txt", "bbb");
    write_host_file(source / "a.txt", text_bytes(5000, 1));
    write_host_file(source / "empty.txt", "");
    fs::create_directories(source / "empty_dir");
    return make_archive(source, "small.7z", switches);
  }
};

// Matches the full stored name, with '/' between folders as in "dir/b.txt". The result points into
// db.files, so it holds only while the archive is open; it is null when no entry matches, hence
// the ASSERT before each use.
const FileEntry* find_entry(const ArchiveDatabase& db, const std::u16string& name) {
  for (const FileEntry& entry : db.files) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

TEST_F(ArchiveReader, ParsesEntriesOfACopyArchive) {
  if (!have_tool()) return;
  const fs::path archive = small_archive("-m0=Copy");
  const OpenResult opened = open_archive(*files_, windows_path(archive), {});
  ASSERT_TRUE(opened.archive) << opened.message;
  const ArchiveDatabase& db = opened.archive->db;
  const FileEntry* a = find_entry(db, u"a.txt");
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->has_stream);
  EXPECT_EQ(a->size, 5000u);
  // The same length and seed as in small_archive give the same bytes again, so the stored CRC can
  // be checked without unpacking.
  const std::string a_bytes = text_bytes(5000, 1);
  EXPECT_EQ(a->crc, common::crc32(a_bytes));
  EXPECT_TRUE(a->mtime.has_value());
  const FileEntry* b = find_entry(db, u"dir/b.txt");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->size, 3u);
  const FileEntry* empty = find_entry(db, u"empty.txt");
  ASSERT_TRUE(empty);
  // An empty file and an empty folder both lack packed data; only is_directory tells them apart.
  EXPECT_FALSE(empty->has_stream);
  EXPECT_FALSE(empty->is_directory);
  const FileEntry* dir = find_entry(db, u"empty_dir");
  ASSERT_TRUE(dir);
  EXPECT_TRUE(dir->is_directory);
}

TEST_F(ArchiveReader, FindsTheArchiveInsideAPackageBehindADecoySignature) {
  if (!have_tool()) return;
  const fs::path archive = small_archive("-m0=LZMA2");
  // An "executable" that holds the signature bytes as a constant, then the archive, then
  // sections that follow it.
  std::string package = "MZ" + random_bytes(70000, 9);
  package += std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8) + random_bytes(100, 10);
  package += read_host_file(archive);
  package += "\x00jev-1\x01" + random_bytes(3000, 11);
  // The decoy signature sits at offset 2 + 70000 = 70002 and the real archive at 70002 + 8 + 100 =
  // 70110, so a search that gave up at the first match would fail.
  write_host_file(work_ / "setup.exe", package);
  ExtractOptions options;
  options.destination = "C:\\out";
  const ExtractResult result = extract_file(*files_, "C:\\work\\setup.exe", options, {}, nullptr);
  EXPECT_TRUE(result.complete) << result.first_failure().message;
  EXPECT_EQ(tree_difference(host_tree(files_->host_path("C:\\out")),
                            host_tree(reference_extract(archive))),
            "");
}

TEST_F(ArchiveReader, FileWithoutArchiveIsNotAnArchive) {
  write_host_file(work_ / "plain.bin", random_bytes(5000, 1));
  const OpenResult opened = open_archive(*files_, "C:\\work\\plain.bin", {});
  EXPECT_FALSE(opened.archive);
  EXPECT_EQ(opened.error, ErrorKind::not_archive);
  // A file that can't be opened is reported differently from one that was read but holds no
  // archive.
  const OpenResult missing = open_archive(*files_, "C:\\work\\missing.7z", {});
  EXPECT_EQ(missing.error, ErrorKind::io_error);
}

TEST_F(ArchiveReader, OpensAVolumeSeriesFromAnyVolume) {
  if (!have_tool()) return;
  const fs::path source = work_ / "src";
  write_host_file(source / "big.bin", random_bytes(250000, 3));
  write_host_file(source / "t.txt", text_bytes(90000, 4));
  // Copy keeps the size predictable: 340000 bytes of content in volumes of 102400 bytes make four,
  // so .004 is the last.
  const fs::path archive = make_archive(source, "vol.7z", "-m0=Copy -v100k");
  ASSERT_TRUE(fs::exists(work_ / "vol.7z.003"));
  const auto reference = host_tree(reference_extract(work_ / "vol.7z.001"));
  for (const char* volume : {"vol.7z.001", "vol.7z.002", "vol.7z.004"}) {
    ExtractOptions options;
    // A separate folder per volume keeps files of an earlier pass from hiding a failed one.
    options.destination = std::string("C:\\out\\") + volume;
    const ExtractResult result =
        extract_file(*files_, std::string("C:\\work\\") + volume, options, {}, nullptr);
    EXPECT_TRUE(result.complete) << volume << ": " << result.first_failure().message;
    EXPECT_EQ(tree_difference(host_tree(files_->host_path(options.destination)), reference), "")
        << volume;
  }
  // Without its first volume the series is not an archive.
  fs::remove(work_ / "vol.7z.001");
  const OpenResult opened = open_archive(*files_, "C:\\work\\vol.7z.002", {});
  EXPECT_FALSE(opened.archive);
}

}  // namespace
}  // namespace jev::archive::test
