// Branch converters and Delta: liblzma encodes with the filter in front of LZMA2, our LZMA2
// decoder undoes the compression and our filter must give back the original bytes.
#include <gtest/gtest.h>

#include <string>

#include "unit/archive_codecs/codec_test_support.h"

namespace jev::archive::test {
namespace {

// Runs sample data through a liblzma filter plus LZMA2, removes the LZMA2 layer with the project's
// decoder, then expects the project's filter to restore the sample. A table row picks the liblzma
// filter, the matching method id, the data generator and the size. Separate tests cover short
// input, bad properties and the ARM64 start offset.
struct filter_case {
  const char* name;
  lzma_vli liblzma_id;
  std::vector<std::uint8_t> method;
  std::uint32_t delta_distance;  // Delta only
  bytes (*data)(std::size_t, std::uint32_t);
  std::size_t size;
};

// Several sizes leave a tail that is no whole instruction: 300002 and 300005 end two and one bytes
// past a 4-byte word. Those bytes must still come out.
const filter_case k_filter_cases[] = {
    {"x86", LZMA_FILTER_X86, method::bcj_x86, 0, code_like, 300001},
    {"x86_short_id", LZMA_FILTER_X86, {0x04}, 0, code_like, 70000},
    {"x86_text", LZMA_FILTER_X86, method::bcj_x86, 0, text_like, 100000},
    {"x86_random", LZMA_FILTER_X86, method::bcj_x86, 0, random_bytes, 200003},
    {"arm", LZMA_FILTER_ARM, method::arm, 0, code_like, 300002},
    {"armt", LZMA_FILTER_ARMTHUMB, method::armt, 0, code_like, 300003},
    {"arm64", LZMA_FILTER_ARM64, method::arm64, 0, code_like, 300005},
    {"arm64_random", LZMA_FILTER_ARM64, method::arm64, 0, random_bytes, 200000},
    {"delta1", LZMA_FILTER_DELTA, method::delta, 1, text_like, 100000},
    {"delta4", LZMA_FILTER_DELTA, method::delta, 4, random_bytes, 100001},
    {"delta256", LZMA_FILTER_DELTA, method::delta, 256, code_like, 100002},
    {"tiny", LZMA_FILTER_X86, method::bcj_x86, 0, code_like, 3},
};

class FilterCase : public ::testing::TestWithParam<filter_case> {};

TEST_P(FilterCase, UndoesLiblzmaFilter) {
  const filter_case& c = GetParam();
  const bytes input = c.data(c.size, 21);
  lzma_options_delta delta{};
  delta.type = LZMA_DELTA_TYPE_BYTE;
  delta.dist = c.delta_distance;
  // The filter holds a plain pointer to delta, so delta has to stay alive until the encoding is
  // done.
  lzma_filter pre{c.liblzma_id, c.liblzma_id == LZMA_FILTER_DELTA ? &delta : nullptr};
  const bytes packed = lzma2_encode(input, 1 << 20, &pre);
  const bytes filtered = decode(method::lzma2, lzma2_props(1 << 20), packed, input.size());
  // Without this check a filter pair that changes nothing would pass. The 3-byte case is left out
  // because it is shorter than an x86 branch instruction, and text or random data carries no
  // promise of a change.
  if (c.data == code_like && c.size > 100) {
    EXPECT_NE(filtered, input) << "filter did nothing";
  }
  // The property byte holds the distance minus one, so distance 256 fits as 255.
  const bytes props = c.liblzma_id == LZMA_FILTER_DELTA
                          ? bytes{static_cast<std::uint8_t>(c.delta_distance - 1)}
                          : bytes{};
  // 777 is odd, so reads end in the middle of 2-byte and 4-byte instructions, and the filter has
  // to carry its state from one read to the next.
  for (std::size_t chunk : {std::size_t{1} << 16, std::size_t{777}}) {
    EXPECT_EQ(decode(c.method, props, filtered, input.size(), chunk), input) << chunk;
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, FilterCase, ::testing::ValuesIn(k_filter_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Filters, ShortInputIsTruncated) {
  for (const auto& m : {method::bcj_x86, method::arm, method::armt, method::arm64}) {
    EXPECT_THROW(decode(m, {}, bytes(100), 101), DecodeError) << method_name(m);
  }
  EXPECT_THROW(decode(method::delta, {0}, bytes(100), 101), DecodeError);
}

TEST(Filters, InvalidPropertiesAreDamaged) {
  EXPECT_THROW(decode(method::delta, {}, bytes(10), 10), DecodeError);
  // The start offset is four bytes long when present, so two bytes are refused.
  EXPECT_THROW(decode(method::arm64, {1, 2}, bytes(10), 10), DecodeError);
}

TEST(Filters, Arm64StartOffsetProperty) {
  // A BL at position 0 with start offset 0x1000 points 0x1000 bytes lower once decoded.
  const bytes bl = {0x00, 0x04, 0x00, 0x94};  // absolute word target 0x400
  // The properties are 0x1000 in little-endian order. The branch counts in 4-byte words, so 0x1000
  // / 4 = 0x400 is subtracted from the stored 0x400 and leaves 0.
  EXPECT_EQ(decode(method::arm64, {0x00, 0x10, 0x00, 0x00}, bl, 4),
            (bytes{0x00, 0x00, 0x00, 0x94}));
}

}  // namespace
}  // namespace jev::archive::test
