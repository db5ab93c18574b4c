// Extraction progress with totals past 4 GiB, from the library's report to the percent the
// install receiver gets: a 32-bit build (preset host32) would show nonsense here if the total
// or the bytes written went through 32 bits anywhere on the way.
#include <gtest/gtest.h>

#include "install/extraction.h"

namespace jev::install {
namespace {

constexpr std::uint64_t k_gib = std::uint64_t{1} << 30;

TEST(ProgressTotals, SixtyFourBitReportsReachTheReceiverUnwrapped) {
  struct Case {
    std::uint64_t written, total;
    int percent;  // the comment: what cutting both values to 32 bits would give instead
  };
  const Case cases[] = {
      {0, 4 * k_gib, 0},                   // total 0: 100
      {k_gib, 4 * k_gib + 1, 24},          // 1 GiB of 1 byte: 100
      {3 * k_gib, 6 * k_gib, 50},          // 3 GiB of 2 GiB: 100
      {5 * k_gib, 8 * k_gib, 62},          // 1 GiB of 0: 100
      {4 * k_gib + 1, 4 * k_gib + 2, 99},  // 1 of 2: 50
      {7 * k_gib, 7 * k_gib, 100},         // complete
      {40 * k_gib, 1000 * k_gib, 4},       // 0 of 0: 100
  };
  for (const Case& c : cases) {
    int got = -1;
    std::string name;
    const ProgressReceiver receiver = [&](const std::string& n, int percent) {
      name = n;
      got = percent;
      return true;
    };
    EXPECT_TRUE(
        archiver_callback(k_report_progress, {"C:\\A\\big.bin", c.total, c.written}, receiver));
    EXPECT_EQ(got, c.percent) << c.written << " of " << c.total;
    EXPECT_EQ(name, "C:\\A\\big.bin");
  }
}

}  // namespace
}  // namespace jev::install
