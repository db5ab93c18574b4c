// The LZMA window limit: 512 MiB in a 32-bit build (1.5 GiB in a 64-bit one). A dictionary that
// would need a larger window is refused when the decoder is set up, with a message that names
// the limit, instead of failing later with an allocation error; one at the limit is accepted
// and allocates only as the output grows.
#include <gtest/gtest.h>

#include "archive/coder.h"
#include "archive/lzma_decoder.h"
#include "unit/archive_codecs/codec_test_support.h"

namespace jev::archive::test {
namespace {

constexpr std::uint64_t k_mib = 1 << 20;
constexpr std::uint64_t k_declared_output = std::uint64_t{8} << 30;  // 8 GiB

bytes lzma_props_with(std::uint32_t dict_size) {
  return {0x5D, static_cast<std::uint8_t>(dict_size), static_cast<std::uint8_t>(dict_size >> 8),
          static_cast<std::uint8_t>(dict_size >> 16), static_cast<std::uint8_t>(dict_size >> 24)};
}

std::unique_ptr<InStream> set_up(const std::vector<std::uint8_t>& method, const bytes& props,
                                 const bytes& packed, std::uint64_t unpack_size) {
  CoderSpec spec;
  spec.method_id = method;
  spec.properties = props;
  std::vector<std::unique_ptr<InStream>> inputs;
  inputs.push_back(stream_of(packed));
  return make_decoder(spec, std::move(inputs), unpack_size, {});
}

TEST(LzmaWindow, LimitFollowsTheAddressSpace) {
  EXPECT_EQ(max_lzma_window(), sizeof(void*) == 4 ? 512 * k_mib : 1536 * k_mib);
}

TEST(LzmaWindow, LargerDictionaryIsRefusedAtSetUpWithTheLimitNamed) {
  const std::uint32_t limit = static_cast<std::uint32_t>(max_lzma_window());
  // The next LZMA2 dictionary size above the limit (768 MiB at 32 bits, 2 GiB at 64).
  const bytes lzma2_above = {static_cast<std::uint8_t>(lzma2_props(limit)[0] + 1)};
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>& method;
    bytes props;
  };
  const Case cases[] = {
      {"LZMA, limit + 1", method::lzma, lzma_props_with(limit + 1)},
      {"LZMA, 4 GiB - 1", method::lzma, lzma_props_with(0xFFFFFFFFu)},
      {"LZMA2, next size", method::lzma2, lzma2_above},
      {"LZMA2, 4 GiB - 1", method::lzma2, bytes{40}},
  };
  const std::string limit_text =
      "-bit program decodes with at most " + std::to_string(limit / k_mib) + " MiB";
  for (const Case& c : cases) {
    try {
      set_up(c.method, c.props, bytes(16), k_declared_output);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::unsupported) << c.name;
      EXPECT_NE(std::string(e.what()).find(limit_text), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
  }
}

TEST(LzmaWindow, DictionaryAtTheLimitDecodesWithoutTakingItUpFront) {
  // A real stream, declared with the largest dictionary the build takes and an 8 GiB output:
  // set-up succeeds and the first bytes decode from the first small block of the window.
  const bytes input = text_like(200000, 3);
  const bytes packed = lzma2_encode(input, 1 << 20);
  const bytes at_limit = lzma2_props(static_cast<std::uint32_t>(max_lzma_window()));
  auto decoder = set_up(method::lzma2, at_limit, packed, k_declared_output);
  bytes out(input.size());
  std::size_t done = 0;
  while (done < out.size()) {
    const std::size_t got = decoder->read(out.data() + done, out.size() - done);
    ASSERT_GT(got, 0u);
    done += got;
  }
  EXPECT_EQ(out, input);
}

}  // namespace
}  // namespace jev::archive::test
