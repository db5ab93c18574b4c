// Decoding ahead on several threads changes nothing that a caller sees: for damaged archives
// the same failures on the same entries, the same files and bytes written and the same
// progress reports as decoding on the calling thread alone; a stop from the progress report
// ends the run in the same place; and many small folders with more threads than cores, run
// again and again, always give the archive's exact contents.
#include <gtest/gtest.h>

#include <sstream>

#include "archive/extractor.h"
#include "archive/folder_decoder.h"
#include "archive/lzma2_segments.h"
#include "archive/parallel_decoder.h"
#include "unit/archive/archive_test_support.h"

namespace jev::archive::test {
namespace {

struct Outcome {
  std::string result;                // every field of the ExtractResult, as text
  std::vector<std::string> reports;  // every progress report, as text
  std::map<std::string, std::string> tree;
};

class ParallelExtract : public ArchiveTest {
 protected:
  // 3 MB of text in LZMA2 blocks of 1 MiB (dictionary resets), and `small` small files.
  fs::path corpus(int small) {
    const fs::path source = work_ / "src";
    fs::remove_all(source);
    write_host_file(source / "big.txt", text_bytes(3000000, 1));
    for (int i = 0; i < small; ++i) {
      write_host_file(source / "small" / ("f" + std::to_string(i) + ".txt"),
                      text_bytes(500 + static_cast<std::size_t>(i) * 71, 100 + i));
    }
    return source;
  }

  // Extracts into a fresh C:\out with `threads`; the progress report returns false from report
  // number `stop_at` on (0: never).
  Outcome extract_with(const fs::path& archive, unsigned threads, std::size_t stop_at = 0,
                       const std::optional<std::string>& password = std::nullopt) {
    fs::remove_all(files_->host_path("C:\\out"));
    ExtractOptions options;
    options.destination = "C:\\out";
    options.threads = threads;
    Outcome outcome;
    const ExtractResult r = extract_file(
        *files_, windows_path(archive), options, password, [&](const ProgressReport& report) {
          outcome.reports.push_back(report.file_name + " " + std::to_string(report.written) + "/" +
                                    std::to_string(report.total) + (report.end ? " end" : ""));
          return stop_at == 0 || outcome.reports.size() < stop_at;
        });
    std::ostringstream text;
    text << "complete=" << r.complete << " stopped=" << r.stopped << " files=" << r.files_written
         << " bytes=" << r.bytes_written;
    for (const EntryFailure& f : r.failures) {
      text << "\n" << f.entry << " | " << error_kind_name(f.kind) << " | " << f.message;
    }
    outcome.result = text.str();
    outcome.tree = host_tree(files_->host_path("C:\\out"));
    return outcome;
  }

  void expect_same(const fs::path& archive, const std::string& what, std::size_t stop_at = 0,
                   const std::optional<std::string>& password = std::nullopt) {
    const Outcome one = extract_with(archive, 1, stop_at, password);
    const Outcome four = extract_with(archive, 4, stop_at, password);
    EXPECT_EQ(four.result, one.result) << what;
    EXPECT_EQ(four.reports, one.reports) << what;
    EXPECT_EQ(tree_difference(four.tree, one.tree), "") << what;
  }
};

// Where the LZMA2 stream of `folder` lies in the archive file, and its segments.
struct StreamLayout {
  std::uint64_t offset = 0;
  std::vector<lzma2_segment> segments;
};

StreamLayout layout(platform::FileSystem& files, const std::string& path, std::size_t folder) {
  StreamLayout result;
  OpenResult opened = open_archive(files, path, DecodeContext{});
  if (!opened.archive) return result;
  const Archive& archive = *opened.archive;
  const auto split = splittable_lzma2(archive.db.streams, folder);
  if (!split) return result;
  result.offset = archive.data_offset() + archive.pack_offsets[split->pack_stream];
  lzma2_segment_scanner scanner(*archive.source, result.offset,
                                archive.db.streams.pack_sizes[split->pack_stream],
                                split->unpack_size, split->window, 1);
  while (const auto segment = scanner.next()) result.segments.push_back(*segment);
  return result;
}

TEST_F(ParallelExtract, DamagedArchivesFailAlikeOnOneAndOnFourThreads) {
  if (!have_tool()) return;
  const fs::path solid =
      make_archive(corpus(30), "solid.7z", "-m0=LZMA2:d=1m:c=1m -mmt=2 -mx1 -ms=on");
  const std::string good = read_host_file(solid);
  const StreamLayout stream = layout(*files_, windows_path(solid), 0);
  ASSERT_GE(stream.segments.size(), 3u);
  // The second segment's first chunk header and data.
  const std::size_t second =
      static_cast<std::size_t>(stream.offset + stream.segments[1].packed_begin);
  const std::size_t second_size =
      static_cast<std::size_t>(stream.segments[1].packed_end - stream.segments[1].packed_begin);
  struct Damage {
    const char* what;
    std::size_t at;
    std::uint8_t xor_with;
  };
  const Damage damages[] = {
      {"data of the second segment", second + second_size / 2, 0x55},
      {"data of the first segment", static_cast<std::size_t>(stream.offset) + 200, 0x01},
      {"second segment starts with the end mark", second, static_cast<std::uint8_t>(good[second])},
      {"second segment without its reset", second, 0x60},
      {"second segment's packed size", second + 3, 0x10},
      {"second segment's unpacked size", second + 1, 0x40},
  };
  for (const Damage& d : damages) {
    std::string bytes = good;
    bytes[d.at] = static_cast<char>(bytes[d.at] ^ d.xor_with);
    write_host_file(solid, bytes);
    const Outcome one = extract_with(solid, 1);
    EXPECT_NE(one.result.find("complete=0"), std::string::npos) << d.what;
    expect_same(solid, d.what);
  }
  write_host_file(solid, good.substr(0, good.size() * 7 / 10));
  expect_same(solid, "truncated");

  // Many folders, the damage in one in the middle; and a wrong password.
  const fs::path folders = make_archive(corpus(30), "folders.7z", "-m0=LZMA2 -ms=4f -mx1");
  const std::string folder_bytes = read_host_file(folders);
  const StreamLayout third = layout(*files_, windows_path(folders), 3);
  ASSERT_EQ(third.segments.size(), 1u);
  std::string damaged = folder_bytes;
  const std::size_t at = static_cast<std::size_t>(third.offset + third.segments[0].packed_end / 2);
  damaged[at] = static_cast<char>(damaged[at] ^ 0x55);
  write_host_file(folders, damaged);
  expect_same(folders, "a folder in the middle");

  // One LZMA folder: decoded whole on a worker, in the writer's reads.
  const fs::path lzma = make_archive(corpus(30), "lzma.7z", "-m0=LZMA -mx1 -ms=on");
  const std::string lzma_bytes = read_host_file(lzma);
  for (const std::size_t percent : {30u, 60u}) {
    std::string bytes = lzma_bytes;
    bytes[bytes.size() * percent / 100] ^= 0x55;
    write_host_file(lzma, bytes);
    expect_same(lzma, "LZMA damaged at " + std::to_string(percent) + "%");
  }

  const fs::path locked = make_archive(corpus(10), "locked.7z", "-m0=LZMA2 -ms=2f -psecret");
  expect_same(locked, "wrong password", 0, std::string("wrong"));
}

TEST_F(ParallelExtract, ManySmallFoldersOnMoreThreadsThanCoresAndStopsMidway) {
  if (!have_tool()) return;
  const fs::path source = corpus(200);
  const fs::path archive =
      make_archive(source, "many.7z", "-m0=LZMA2:d=1m:c=1m -mmt=2 -mx1 -ms=off");
  const std::map<std::string, std::string> want = host_tree(source);
  std::uint64_t total = 0;
  for (const auto& [name, bytes] : want) total += bytes.size();
  for (int round = 0; round < 3; ++round) {
    const Outcome run = extract_with(archive, 8);
    EXPECT_EQ(run.result, "complete=1 stopped=0 files=201 bytes=" + std::to_string(total))
        << "round " << round;
    EXPECT_EQ(tree_difference(run.tree, want), "") << "round " << round;
  }
  for (const std::size_t stop_at : {2u, 40u, 150u, 205u}) {
    const Outcome one = extract_with(archive, 1, stop_at);
    const Outcome eight = extract_with(archive, 8, stop_at);
    EXPECT_NE(one.result.find("stopped=1"), std::string::npos) << stop_at;
    EXPECT_EQ(eight.result, one.result) << stop_at;
    EXPECT_EQ(eight.reports, one.reports) << stop_at;
    EXPECT_EQ(tree_difference(eight.tree, one.tree), "") << stop_at;
  }
}

TEST_F(ParallelExtract, StoredBlocksBetweenDecodedOnesAreReadAlike) {
  if (!have_tool()) return;
  // Added in three runs of the archiver: decoded blocks, a stored one, decoded ones again.
  const fs::path archive = make_archive(corpus(20), "mixed.7z", "-m0=LZMA2:d=1m:c=1m -mmt=2 -mx1");
  const fs::path stored = work_ / "stored";
  write_host_file(stored / "stored" / "raw.bin", text_bytes(2500000, 7));
  write_host_file(stored / "stored" / "tiny.txt", text_bytes(300, 8));
  add_to_archive(stored, archive, "-mx0");
  const fs::path later = work_ / "later";
  write_host_file(later / "later" / "text.txt", text_bytes(1500000, 9));
  add_to_archive(later, archive, "-m0=LZMA2:d=1m:c=1m -mmt=2 -mx1 -ms=off");
  expect_same(archive, "whole run");
  for (const std::size_t stop_at : {3u, 8u, 30u}) expect_same(archive, "stopped", stop_at);
  const Outcome four = extract_with(archive, 4);
  EXPECT_EQ(four.tree.size(), 27u);  // 21 + 2 + 1 files, 3 folders
  EXPECT_EQ(four.tree.at("stored/raw.bin"), read_host_file(stored / "stored" / "raw.bin"));
}

TEST_F(ParallelExtract, SegmentsThatWrapTheirWindowAndSegmentsThatFillIt) {
  if (!have_tool()) return;
  // A segment is read straight from the window it decoded into only when it fits there (and
  // the decoder never goes back to the window's start inside it: see the next test).
  struct Layout {
    const char* what;
    const char* switches;
    std::uint64_t reset_every;  // unpacked bytes between dictionary resets
  };
  const Layout layouts[] = {
      {"segments of 1 MiB in a window of 256 KiB (it wraps)", "-m0=LZMA2:d=256k:c=1m", 1 << 20},
      {"segments that fill their window exactly", "-m0=LZMA2:d=1m:c=1m", 1 << 20},
  };
  const fs::path source = corpus(10);
  const std::map<std::string, std::string> want = host_tree(source);
  for (const Layout& l : layouts) {
    const fs::path archive =
        make_archive(source, "layout.7z", std::string(l.switches) + " -mmt=2 -mx1 -ms=on");
    const StreamLayout stream = layout(*files_, windows_path(archive), 0);
    ASSERT_GE(stream.segments.size(), 3u) << l.what;
    EXPECT_EQ(stream.segments[1].unpacked_size, l.reset_every) << l.what;
    expect_same(archive, l.what);
    const Outcome four = extract_with(archive, 4);
    EXPECT_EQ(tree_difference(four.tree, want), "") << l.what;
    fs::remove(archive);
  }
}

TEST_F(ParallelExtract, ResetsInsideASegmentThatFitsItsWindow) {
  if (!have_tool()) return;
  // Random data: the LZMA2 stream is stored chunks of 64 KiB. Each is made to reset the
  // dictionary (control 1 instead of 2), which leaves the output as it is: the 1 MiB segments
  // then fit their 1 MiB window, but every chunk starts again at the window's start.
  const fs::path source = work_ / "random";
  write_host_file(source / "random.bin", random_bytes(3 << 20, 5));
  const fs::path archive = make_archive(source, "resets.7z", "-m0=LZMA2:d=1m -mmt=1");
  std::string bytes = read_host_file(archive);
  const StreamLayout before = layout(*files_, windows_path(archive), 0);
  ASSERT_EQ(before.segments.size(), 1u);
  std::size_t at = static_cast<std::size_t>(before.offset);
  int patched = 0;
  while (bytes[at] == 1 || bytes[at] == 2) {
    patched += bytes[at] == 2;
    bytes[at] = 1;
    at += 3 +
          ((static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8) |
           static_cast<std::uint8_t>(bytes[at + 2])) +
          1;
  }
  ASSERT_EQ(bytes[at], 0) << "a chunk that is not stored";
  ASSERT_GE(patched, 40);
  write_host_file(archive, bytes);
  EXPECT_EQ(layout(*files_, windows_path(archive), 0).segments.size(),
            static_cast<std::size_t>(patched) + 1);
  expect_same(archive, "stored chunks that reset");
  EXPECT_EQ(tree_difference(extract_with(archive, 4).tree, host_tree(source)), "");
}

TEST(DecodeAhead, ThreadsAreCutWhereTheirWindowsWouldNotFit) {
  // LZMA2 property 24: a 16 MiB dictionary; 40: 4 GiB, capped at the largest window.
  for (const auto& [property, want] : {std::pair<std::uint8_t, unsigned>{24, 4u}, {40, 1u}}) {
    Archive archive;
    Folder folder;
    folder.coders.push_back(CoderSpec{method::lzma2, {property}, 1, 1});
    archive.db.streams.folders = {folder, Folder{}};
    EXPECT_EQ(DecodePipeline::affordable_threads(archive, {{1, {}}, {0, {}}}, 4), want)
        << int{property};
  }
}

}  // namespace
}  // namespace jev::archive::test
