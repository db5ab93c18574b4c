// Helpers of the decoder tests (see codec_test_support.h).
#include "unit/archive_codecs/codec_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

namespace jev::archive::test {

// Hands out at most piece_ bytes per call, so decoders meet short reads. Zero means the end of the
// data.
std::size_t memory_stream::read(std::uint8_t* out, std::size_t count) {
  const std::size_t n = std::min({count, piece_, data_.size() - pos_});
  // An empty vector may have a null data pointer, which memcpy must not be given.
  if (n > 0) std::memcpy(out, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

// The stream owns its bytes, so it does not depend on the caller's buffer staying alive.
std::unique_ptr<InStream> stream_of(bytes data, std::size_t piece) {
  return std::make_unique<memory_stream>(std::move(data), piece);
}

bytes read_all(InStream& stream, std::size_t chunk) {
  bytes out;
  std::vector<std::uint8_t> buffer(chunk);
  for (;;) {
    const std::size_t got = stream.read(buffer.data(), buffer.size());
    // Only a read of zero bytes ends the loop; a short read does not.
    if (got == 0) break;
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }
  return out;
}

// Runs one coder with a single input from start to end. Exceptions from building the decoder and
// from reading it both reach the caller.
bytes decode(const std::vector<std::uint8_t>& method, const bytes& props, const bytes& packed,
             std::uint64_t unpack_size, std::size_t chunk, const DecodeContext& context) {
  CoderSpec spec;
  spec.method_id = method;
  spec.properties = props;
  std::vector<std::unique_ptr<InStream>> inputs;
  inputs.push_back(stream_of(packed));
  auto decoder = make_decoder(spec, std::move(inputs), unpack_size, context);
  return read_all(*decoder, chunk);
}

bytes random_bytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  bytes out(size);
  // The generator is used without a distribution, whose results may differ between standard
  // libraries; its own output is fixed by the standard, so a seed gives the same bytes everywhere.
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

bytes text_like(std::size_t size, std::uint32_t seed) {
  static const char* const words[] = {"the ",   "setup ",   "archive ", "decoder ", "window ",
                                      "match ", "literal ", "\n",       "0123",     "data, "};
  std::mt19937 rng(seed);
  bytes out;
  while (out.size() < size) {
    // The minimum of 64 bytes keeps the subtraction of 32 below positive, and repeats start at
    // least 33 bytes back.
    if (out.size() > 64 && rng() % 8 == 0) {
      // A repeat of earlier text at a random distance.
      const std::size_t len = 4 + rng() % 60;
      const std::size_t from = rng() % (out.size() - 32);
      // The end moves with every push, so a repeat longer than its distance reads its own output:
      // with 100 bytes and from at 60, i = 40 copies byte 100, the first one just added.
      for (std::size_t i = 0; i < len; ++i) out.push_back(out[from + i % (out.size() - from)]);
    } else {
      const char* w = words[rng() % 10];
      out.insert(out.end(), w, w + std::strlen(w));
    }
  }
  // The last word or repeat may overshoot the wanted size.
  out.resize(size);
  return out;
}

bytes code_like(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  bytes out;
  while (out.size() < size) {
    const std::uint32_t r = rng();
    // Targets stay below 0x20000, so the top operand byte is zero, as in short forward branches.
    const std::uint32_t target = rng() % 0x20000;
    // Cases that break get a four-byte operand after the switch; those that continue start the
    // next round of the outer loop without one.
    switch (r % 6) {
      case 0:
        out.push_back(0xE8);
        break;
      case 1:
        out.push_back(0xE9);
        break;
      case 2:
        out.push_back(0x0F);
        out.push_back(static_cast<std::uint8_t>(0x80 + rng() % 16));
        break;
      case 3:  // ARM BL / ARM64 BL-like words and Thumb pairs
        out.push_back(static_cast<std::uint8_t>(target));
        out.push_back(static_cast<std::uint8_t>(target >> 8));
        out.push_back(static_cast<std::uint8_t>(0xF0 + (rng() & 7)));
        out.push_back(static_cast<std::uint8_t>(r & 1 ? 0xEB : 0x94));
        continue;
      case 4:
        out.push_back(0xFF);
        break;
      default:
        out.push_back(static_cast<std::uint8_t>(r >> 8));
        continue;
    }
    // Little-endian, as x86 stores operands: 0x12345 becomes 45 23 01 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(target >> (8 * i)));
  }
  out.resize(size);
  return out;
}

// Produces bare filter output without a container, so the decoder must be told the properties
// separately. The filter array must end with LZMA_VLI_UNKNOWN.
bytes raw_encode(const bytes& input, const lzma_filter* filters) {
  lzma_stream strm = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_raw_encoder(&strm, filters), LZMA_OK);
  // Half as much again plus 4096 bytes leaves room for data that does not compress; the whole
  // input must finish in one lzma_code call.
  bytes out(input.size() + input.size() / 2 + 4096);
  strm.next_in = input.data();
  strm.avail_in = input.size();
  strm.next_out = out.data();
  strm.avail_out = out.size();
  const lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
  EXPECT_EQ(ret, LZMA_STREAM_END);
  out.resize(strm.total_out);
  lzma_end(&strm);
  return out;
}

lzma_options_lzma lzma_options(std::uint32_t preset, unsigned lc, unsigned lp, unsigned pb,
                               std::uint32_t dict_size) {
  lzma_options_lzma opt{};
  // The preset fills in every field, so it has to come before the individual overrides.
  lzma_lzma_preset(&opt, preset);
  opt.lc = lc;
  opt.lp = lp;
  opt.pb = pb;
  opt.dict_size = dict_size;
  return opt;
}

bytes lzma_props(const lzma_options_lzma& opt) {
  const std::uint32_t d = opt.dict_size;
  // Packs three settings into one byte: lc 3, lp 0 and pb 2 give (2 * 5 + 0) * 9 + 3 = 93. The
  // dictionary size follows in little-endian order.
  return {static_cast<std::uint8_t>((opt.pb * 5 + opt.lp) * 9 + opt.lc),
          static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d >> 8),
          static_cast<std::uint8_t>(d >> 16), static_cast<std::uint8_t>(d >> 24)};
}

bytes lzma2_props(std::uint32_t dict_size) {
  // Searches for the smallest property whose dictionary holds dict_size. Sizes alternate between 2
  // and 3 times a power of two, starting at 4 KiB; 1 MiB gives 16, and anything over 3 GiB ends at
  // 40.
  std::uint8_t p = 0;
  while (p < 40 && (std::uint64_t{2u | (p & 1u)} << (p / 2 + 11)) < dict_size) ++p;
  return {p};
}

bytes lzma2_encode(const bytes& input, std::uint32_t dict_size, const lzma_filter* pre) {
  lzma_options_lzma opt = lzma_options(6, 3, 0, 2, dict_size);
  lzma_filter filters[3];
  std::size_t n = 0;
  // An optional filter goes first because LZMA2 must be the last in a chain. The three slots are
  // just enough for both and the end marker.
  if (pre != nullptr) filters[n++] = *pre;
  filters[n++] = {LZMA_FILTER_LZMA2, &opt};
  filters[n] = {LZMA_VLI_UNKNOWN, nullptr};
  return raw_encode(input, filters);
}

}  // namespace jev::archive::test

namespace jev::archive::test {

bytes lzma2_encode_with(const bytes& input, const lzma_options_lzma& options) {
  // The filter holds a non-const pointer, so it is given a local copy that lives until encoding is
  // done.
  lzma_options_lzma opt = options;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  return raw_encode(input, filters);
}

}  // namespace jev::archive::test
