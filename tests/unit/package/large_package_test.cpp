// Section scans over a sparse package of more than 4 GiB: positions and sizes past 32 bits,
// which a 32-bit build (preset host32) would wrap if any offset, size or count on the way were
// 32 bits wide. The payload section is a hole, so the file costs no disk space.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "package/markers.h"
#include "package/section_reader.h"
#include "package/section_scan.h"
#include "package/section_writer.h"
#include "platform/fake/fake_platform.h"

namespace jev::package {
namespace {

constexpr std::int64_t k_gib = std::int64_t{1} << 30;
// Odd, and past 4 GiB: a size kept in 32 bits would read 5.
constexpr std::int64_t k_payload_size = 4 * k_gib + 5;
constexpr std::string_view k_config = "configuration archive";

void put(std::ofstream& out, std::string_view bytes) {
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Where the sections of the sparse package stand.
struct Layout {
  std::int64_t payload_marker_at = 0;
  std::int64_t payload_content_at = 0;
  std::int64_t config_content_at = 0;
  std::int64_t file_size = 0;
};

class LargePackage : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.files.make_directories("C:\\big");
    std::ofstream out(fake_.host_path(k_path), std::ios::binary | std::ios::trunc);
    put(out, "MZ" + std::string(4096, 'i'));
    put(out, frame_section(k_tag_start, k_tag_end, "jev-1"));
    layout_.payload_marker_at = static_cast<std::int64_t>(out.tellp()) + 1;
    put(out, std::string(1, '\0') + std::string(k_payload_start) + k_marker_suffix);
    layout_.payload_content_at = out.tellp();
    // The content: "first", a hole, "last".
    put(out, "first");
    out.seekp(layout_.payload_content_at + k_payload_size - 4);
    put(out, "last");
    put(out, std::string(k_payload_end) + k_marker_suffix);
    layout_.config_content_at = static_cast<std::int64_t>(out.tellp()) + 1 +
                                static_cast<std::int64_t>(k_config_start.size()) + 1;
    put(out, frame_section(k_config_start, k_config_end, k_config));
    layout_.file_size = out.tellp();
    ASSERT_TRUE(out.good()) << "cannot write the sparse package";
  }

  const std::string k_path = "C:\\big\\setup.exe";
  platform::fake::FakePlatform fake_;
  platform::Platform platform_ = fake_.platform();
  Io io_ = io_of(platform_);
  Layout layout_;
};

TEST_F(LargePackage, BackwardScansFindTheSectionsPastFourGiB) {
  EXPECT_EQ(read_package_tag(io_, k_path), "jev-1");
  const auto span = locate_section_backward(io_, k_path, k_config_end, k_config_start,
                                            ScanOptions{k_reader_chunk_size});
  ASSERT_TRUE(span);
  EXPECT_EQ(span->content_at, layout_.config_content_at);
  EXPECT_GT(span->content_at, 4 * k_gib);
  EXPECT_EQ(span->content_size, static_cast<std::int64_t>(k_config.size()));
  const Bytes config = read_section_backward(io_, k_path, k_config_end, k_config_start);
  EXPECT_EQ(std::string(config.begin(), config.end()), k_config);
}

TEST_F(LargePackage, ForwardScanHandsOverMoreThanFourGiBWithProgress) {
  std::int64_t seen = 0;
  std::string head;
  std::string tail;
  auto sink = [&](const std::uint8_t* data, std::size_t count) {
    if (head.size() < 5) head.append(data, data + std::min<std::size_t>(count, 5 - head.size()));
    tail.append(data, data + count);
    if (tail.size() > 4) tail.erase(0, tail.size() - 4);
    seen += static_cast<std::int64_t>(count);
    return true;
  };
  std::vector<int> percents;
  const ScanOutcome outcome = scan_section_forward(
      io_, k_path, k_payload_start, k_payload_end, ScanOptions{64 << 20},
      [&](int p) { percents.push_back(p); }, sink);
  EXPECT_EQ(outcome, ScanOutcome::complete);
  EXPECT_EQ(seen, k_payload_size);
  EXPECT_EQ(head, "first");
  EXPECT_EQ(tail, "last");
  // One report per 64 MiB chunk before the last, rising from 0 to 98 (the last chunk ends the
  // section, which reports nothing).
  ASSERT_EQ(percents.size(), static_cast<std::size_t>(layout_.file_size / (64 << 20)));
  EXPECT_EQ(percents.front(), 0);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.back(), 98);
}

TEST_F(LargePackage, ForwardLocateGivesSixtyFourBitPositions) {
  const auto span =
      locate_section_forward(io_, k_path, k_payload_start, k_payload_end, ScanOptions{64 << 20});
  ASSERT_TRUE(span);
  EXPECT_EQ(span->marker_at, layout_.payload_marker_at);
  EXPECT_EQ(span->content_at, layout_.payload_content_at);
  EXPECT_EQ(span->content_size, k_payload_size);
}

}  // namespace
}  // namespace jev::package
