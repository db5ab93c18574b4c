// Header bombs: small archives whose headers declare counts or sizes far beyond their bytes
// (tests/fixtures/header_bombs, written by make_bombs.py there). Each is refused with a reason
// that names the count at fault, and while it is read the heap never holds more than 64 MiB.
// The heap is watched by replacing the global operator new of this test program.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>

#include "archive/archive_reader.h"
#include "archive/extractor.h"
#include "common/crc32.h"
#include "setupx/commands.h"
#include "unit/archive/archive_test_support.h"

namespace {

std::atomic<std::size_t> g_heap_now{0};
std::atomic<std::size_t> g_heap_peak{0};

void* counted_alloc_or_null(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (!p) return nullptr;
  const std::size_t now = g_heap_now += malloc_usable_size(p);
  std::size_t peak = g_heap_peak;
  while (now > peak && !g_heap_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void* counted_alloc(std::size_t size) {
  void* p = counted_alloc_or_null(size);
  if (!p) throw std::bad_alloc();
  return p;
}

void counted_free(void* p) {
  if (!p) return;
  g_heap_now -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  return counted_alloc(size);
}
void* operator new[](std::size_t size) {
  return counted_alloc(size);
}
// The decoders allocate their windows with the non-throwing forms: every form of new and delete
// goes through the counter, so that each block is freed by the allocator that made it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return counted_alloc_or_null(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted_alloc_or_null(size);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  counted_free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  counted_free(p);
}
void operator delete(void* p) noexcept {
  counted_free(p);
}
void operator delete[](void* p) noexcept {
  counted_free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  counted_free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  counted_free(p);
}

namespace jev::archive::test {
namespace {

constexpr std::size_t k_mib = 1u << 20;

std::vector<std::uint8_t> fixture(const std::string& name) {
  std::ifstream in(std::string(JEV_FIXTURES_DIR) + "/header_bombs/" + name, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Heap bytes allocated at the peak of `run`, above what was allocated before it.
template <typename F>
std::size_t peak_heap_of(F&& run) {
  const std::size_t before = g_heap_now;
  g_heap_peak = before;
  run();
  return g_heap_peak - before;
}

struct Bomb {
  const char* file;
  const char* reason;  // part of the error message
};

const Bomb k_bombs[] = {
    {"folders_8m.7z", "encoded header declares 33554451 bytes; at most 12 MiB are allowed"},
    {"folders_3m.7z", "header declares 3000000 folders but only 1 packed stream"},
    {"folders_packs_8m.7z", "encoded header declares 41943061 bytes"},
    {"unpack_256m.7z", "encoded header declares 268435456 bytes; at most 12 MiB are allowed"},
    {"unpack_12m.7z", "encoded header: Copy: unexpected end of data"},
    {"files_2m.7z", "2097152 files need more than the 48 MiB allowed"},
    {"files_huge.7z", "header declares 4611686018427387904 files; at most 2097152 are allowed"},
    {"names_huge.7z", "names record declares 1099511627776 bytes but only 7 bytes remain"},
    {"names_short.7z", "header declares 100000 files but its names record holds only 4 bytes"},
    {"coders_huge.7z", "folder declares 1048576 coders; at most 32 are allowed"},
    {"streams_huge.7z", "coder declares 4294967296 input streams; at most 64 are allowed"},
    {"packs_huge.7z", "header declares 1152921504606846976 packed streams but only 4 bytes"},
    {"packs_4m.7z", "4194304 packed streams need more than the 48 MiB allowed"},
    {"substreams_huge.7z", "header declares 1099511627776 substreams; at most 2097152"},
    {"substreams_1m.7z", "header declares 1048576 CRCs but only 67 bytes remain"},
};

TEST(HeaderBomb, EachIsRefusedWithItsReasonInLittleMemory) {
  for (const Bomb& bomb : k_bombs) {
    std::vector<std::uint8_t> bytes = fixture(bomb.file);
    ASSERT_FALSE(bytes.empty()) << "missing fixture " << bomb.file;
    EXPECT_LT(bytes.size(), 8192u) << bomb.file;
    OpenResult opened;
    const std::size_t peak = peak_heap_of(
        [&] { opened = open_archive(std::make_unique<MemorySource>(std::move(bytes)), {}); });
    EXPECT_FALSE(opened.archive) << bomb.file;
    EXPECT_EQ(opened.error, ErrorKind::damaged) << bomb.file;
    EXPECT_NE(opened.message.find(bomb.reason), std::string::npos)
        << bomb.file << ": " << opened.message;
    EXPECT_LT(peak, 64 * k_mib) << bomb.file;
  }
}

void put_le(std::string& bytes, std::size_t at, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The 7z variable-length number: leading one bits of the first byte count the extra bytes.
std::string number(std::uint64_t value) {
  int extra = 0;
  while (extra < 8 && value >= std::uint64_t{1} << (7 * (extra + 1))) ++extra;
  std::string bytes(1, static_cast<char>((0xFF00 >> extra) & 0xFF));
  if (extra < 8) bytes[0] = static_cast<char>(bytes[0] | (value >> (8 * extra)));
  for (int i = 0; i < extra; ++i) bytes += static_cast<char>(value >> (8 * i));
  return bytes;
}

// A whole archive around a plain next header, with correct CRCs and no packed data.
std::vector<std::uint8_t> plain_archive(const std::string& header) {
  std::string bytes("7z\xBC\xAF\x27\x1C\x00\x04", 8);
  bytes.resize(32);
  put_le(bytes, 20, header.size(), 8);
  put_le(bytes, 28, common::crc32(header), 4);
  put_le(bytes, 8, common::crc32(bytes.data() + 12, 20), 4);
  bytes += header;
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

TEST(HeaderBomb, AHundredThousandRealEntriesStillOpen) {
  // 100000 directories "d000000".. in a 1.6 MB archive: every count is backed by bytes.
  constexpr int k_entries = 100000;
  std::string names(1, '\0');
  for (int i = 0; i < k_entries; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "d%06d", i);
    for (const char* c = name; *c; ++c) names += std::string{*c, '\0'};
    names += std::string(2, '\0');
  }
  const std::string header = std::string("\x01\x05", 2) + number(k_entries) + "\x0E" +
                             number(k_entries / 8) + std::string(k_entries / 8, '\xFF') + "\x11" +
                             number(names.size()) + names + std::string(2, '\0');
  OpenResult opened;
  const std::size_t peak = peak_heap_of(
      [&] { opened = open_archive(std::make_unique<MemorySource>(plain_archive(header)), {}); });
  ASSERT_TRUE(opened.archive) << opened.message;
  ASSERT_EQ(opened.archive->db.files.size(), std::size_t{k_entries});
  EXPECT_EQ(opened.archive->db.files.back().name, u"d099999");
  EXPECT_TRUE(opened.archive->db.files.back().is_directory);
  EXPECT_LT(peak, 64 * k_mib);
}

class HeaderBombTool : public ArchiveTest {};

TEST_F(HeaderBombTool, SetupxNamesTheArchiveAndTheReason) {
  const fs::path path = work_ / "bomb.7z";
  const std::vector<std::uint8_t> bytes = fixture("folders_3m.7z");
  write_host_file(path, std::string(bytes.begin(), bytes.end()));
  const std::string reason = "header declares 3000000 folders but only 1 packed stream";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(setupx::cmd_list({path.string()}), setupx::k_exit_not_opened);
  EXPECT_EQ(setupx::cmd_extract({path.string(), "-o", (work_ / "out").string()}),
            setupx::k_exit_not_opened);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "setupx: " + path.string() + ": damaged archive: " + reason + "\n" +
                         "setupx: " + path.string() + ": damaged archive: " + reason + "\n");
}

}  // namespace
}  // namespace jev::archive::test
