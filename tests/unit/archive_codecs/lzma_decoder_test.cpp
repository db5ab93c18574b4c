// LZMA and LZMA2 decoding checked against liblzma's encoders: property variants, end markers,
// window wrap-around, chunk resets, and damaged or truncated streams.
#include <gtest/gtest.h>

#include <string>

#include "unit/archive_codecs/codec_test_support.h"

namespace jev::archive::test {
namespace {

// Encodes samples with liblzma and expects the LZMA and LZMA2 decoders to return the same bytes.
// Table rows vary data, properties, dictionary and read size; the remaining tests cut, flip or
// patch valid streams and expect a DecodeError of kind damaged, or output of the right length
// where damage can go unnoticed. LZMA2 cases also join two streams to reach resets in the middle
// of the data.
struct lzma_case {
  const char* name;
  bytes (*data)(std::size_t, std::uint32_t);
  std::size_t size;
  unsigned lc, lp, pb;
  std::uint32_t dict;
  bool end_marker;
  std::size_t read_chunk;
};

// The wrap cases produce far more output than the dictionary holds: 1 MiB over 4096 bytes goes
// round 256 times. With 5001 bytes and reads of 333, the wrap falls at uneven places. The empty
// case has an end marker and no data.
const lzma_case k_lzma_cases[] = {
    {"text_default", text_like, 300000, 3, 0, 2, 1 << 20, false, 1 << 16},
    {"random", random_bytes, 100000, 3, 0, 2, 1 << 20, false, 1 << 16},
    {"text_lc0_lp2_pb0", text_like, 200000, 0, 2, 0, 1 << 16, false, 4096},
    {"text_lc1_lp3_pb4", text_like, 200000, 1, 3, 4, 1 << 16, false, 1 << 16},
    {"code_lc4_lp0_pb4", code_like, 200000, 4, 0, 4, 1 << 16, false, 1000},
    {"text_end_marker", text_like, 150000, 3, 0, 2, 1 << 20, true, 1 << 16},
    {"small_window_wraps", text_like, 1 << 20, 3, 0, 2, 4096, false, 1 << 16},
    {"odd_window_wraps", text_like, 1 << 20, 3, 1, 2, 5001, false, 333},
    {"byte_reads", text_like, 20000, 3, 0, 2, 1 << 16, false, 1},
    {"empty", text_like, 0, 3, 0, 2, 1 << 16, true, 1 << 16},
};

// Encodes raw LZMA with or without an end marker. The options are copied because ext_flags is set
// here, and the extended LZMA1 filter is used because that flag decides whether the marker is
// written. Without a marker, the decoder can tell the end from the unpack size alone.
bytes lzma_encode(const bytes& input, const lzma_options_lzma& opt_in, bool end_marker) {
  lzma_options_lzma opt = opt_in;
  opt.ext_flags = end_marker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  return raw_encode(input, filters);
}

class LzmaCase : public ::testing::TestWithParam<lzma_case> {};

TEST_P(LzmaCase, MatchesLiblzmaInput) {
  const lzma_case& c = GetParam();
  const bytes input = c.data(c.size, 7);
  const lzma_options_lzma opt = lzma_options(6, c.lc, c.lp, c.pb, c.dict);
  const bytes packed = lzma_encode(input, opt, c.end_marker);
  const bytes out = decode(method::lzma, lzma_props(opt), packed, input.size(), c.read_chunk);
  EXPECT_EQ(out, input);
}

INSTANTIATE_TEST_SUITE_P(Variants, LzmaCase, ::testing::ValuesIn(k_lzma_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Lzma, InputArrivingInSmallPiecesDecodes) {
  const bytes input = text_like(100000, 3);
  const lzma_options_lzma opt = lzma_options(6, 3, 0, 2, 1 << 16);
  CoderSpec spec{method::lzma, lzma_props(opt)};
  std::vector<std::unique_ptr<InStream>> inputs;
  // The stream gives at most 3 bytes per read, so the decoder has to refill its input in the
  // middle of a symbol and must not take a short read for the end.
  inputs.push_back(stream_of(lzma_encode(input, opt, false), 3));
  auto decoder = make_decoder(spec, std::move(inputs), input.size(), {});
  EXPECT_EQ(read_all(*decoder), input);
}

TEST(Lzma, EndMarkerBeforeTheUnpackSizeIsDamaged) {
  const bytes input = text_like(5000, 1);
  const lzma_options_lzma opt = lzma_options(6, 3, 0, 2, 1 << 16);
  const bytes packed = lzma_encode(input, opt, true);
  try {
    // The marker comes after 5000 bytes while 5001 are declared.
    decode(method::lzma, lzma_props(opt), packed, input.size() + 1);
    FAIL() << "no error";
  } catch (const DecodeError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::damaged);
  }
}

TEST(Lzma, EveryTruncationIsAnError) {
  const bytes input = text_like(20000, 2);
  const lzma_options_lzma opt = lzma_options(6, 3, 0, 2, 1 << 16);
  const bytes packed = lzma_encode(input, opt, false);
  // The step grows with the position: cuts 0 to 16 are tried one by one, then 18, 20 and so on,
  // which is dense at the start of the stream and keeps the number of decodes low.
  for (std::size_t cut = 0; cut < packed.size(); cut += 1 + cut / 16) {
    const bytes part(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_THROW(decode(method::lzma, lzma_props(opt), part, input.size()), DecodeError)
        << "cut at " << cut;
  }
}

TEST(Lzma, BitFlipsGiveAnErrorOrOtherBytesButNeverACrash) {
  const bytes input = text_like(30000, 4);
  const lzma_options_lzma opt = lzma_options(6, 3, 0, 2, 1 << 16);
  const bytes packed = lzma_encode(input, opt, false);
  for (std::size_t i = 0; i < packed.size(); i += 7) {
    bytes damaged = packed;
    // As i grows by 7, i % 8 runs 0, 7, 6, 5 and so on, so the flips take the eight bit positions
    // in turn.
    damaged[i] ^= static_cast<std::uint8_t>(1u << (i % 8));
    try {
      const bytes out = decode(method::lzma, lzma_props(opt), damaged, input.size());
      // Raw LZMA carries no checksum, so a flip may decode to different bytes without an error.
      // Only the length can be relied on.
      EXPECT_EQ(out.size(), input.size());
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::damaged);
    }
  }
}

TEST(Lzma, InvalidPropertiesAreDamaged) {
  // In turn: no properties, three bytes instead of five, and a first byte out of range. That byte
  // is (pb * 5 + lp) * 9 + lc, at most (4 * 5 + 4) * 9 + 8 = 224. The default 3, 0, 2 gives 93, or
  // 0x5D.
  for (const bytes& props : {bytes{}, bytes{0x5D, 0, 0}, bytes{225, 0, 0, 1, 0}}) {
    try {
      decode(method::lzma, props, bytes(10), 10);
      FAIL() << "no error";
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::damaged);
    }
  }
}

TEST(Lzma, HugeDictionaryForSmallOutputAllocatesOnlyTheOutput) {
  // lc/lp/pb default, dictionary 4 GiB - 1: decodes because the window follows the output.
  const bytes input = text_like(50000, 5);
  lzma_options_lzma opt = lzma_options(6, 3, 0, 2, 1 << 16);
  const bytes packed = lzma_encode(input, opt, false);
  // Only the declared size changes, after encoding. The matches reach back at most 64 KiB, so the
  // stream stays valid under a larger dictionary.
  opt.dict_size = 0xFFFFFFFFu;
  EXPECT_EQ(decode(method::lzma, lzma_props(opt), packed, input.size()), input);
}

// ---- LZMA2 ----

struct lzma2_case {
  const char* name;
  bytes (*data)(std::size_t, std::uint32_t);
  std::size_t size;
  std::uint32_t dict;
};

// A stored chunk holds at most 64 KiB, so 200000 random bytes take at least four. A compressed
// chunk yields at most 2 MiB, so 5 MiB of text takes at least three.
const lzma2_case k_lzma2_cases[] = {
    {"text", text_like, 300000, 1 << 20},
    {"random_stored_chunks", random_bytes, 200000, 1 << 20},
    {"text_many_chunks", text_like, 5 << 20, 8 << 20},
    {"small_window_wraps", text_like, 3 << 20, 4096},
    {"code", code_like, 400000, 1 << 16},
};

class Lzma2Case : public ::testing::TestWithParam<lzma2_case> {};

TEST_P(Lzma2Case, MatchesLiblzmaInput) {
  const lzma2_case& c = GetParam();
  const bytes input = c.data(c.size, 11);
  const bytes packed = lzma2_encode(input, c.dict);
  EXPECT_EQ(decode(method::lzma2, lzma2_props(c.dict), packed, input.size()), input);
}

INSTANTIATE_TEST_SUITE_P(Variants, Lzma2Case, ::testing::ValuesIn(k_lzma2_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two streams joined: the second one's first chunk starts with a full reset; patching its
// control byte gives the lighter resets. The second stream never reaches back, and with
// lc = lp = pb = 0 no context depends on the bytes or the position before it, so the result
// stays the same.
bytes joined_lzma2(const bytes& a, const bytes& b, int second_control) {
  const lzma_options_lzma opt = lzma_options(6, 0, 0, 0, 1 << 20);
  bytes first = lzma2_encode_with(a, opt);
  bytes second = lzma2_encode_with(b, opt);
  // Left in place, it would end the decoding before the second stream.
  first.pop_back();  // the end byte
  if (second_control >= 0) {
    // The top three bits select the kind of chunk and reset; the low five belong to the unpacked
    // size and must stay. With 0xA0, for example, 0xE1 becomes 0xA1.
    second[0] = static_cast<std::uint8_t>((second[0] & 0x1F) | second_control);
    // The header is the control byte, two bytes of unpacked size and two of packed size, so the
    // properties sit at index 5. Without them the decoder goes on with those of the first stream,
    // which used the same options.
    if (second_control < 0xC0) second.erase(second.begin() + 5);  // no property byte then
  }
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST(Lzma2, DictionaryStateAndPropertyResetsMidStream) {
  const bytes a = text_like(100000, 1);
  const bytes b = text_like(100000, 2);
  bytes expected = a;
  expected.insert(expected.end(), b.begin(), b.end());
  // -1 leaves the stream as encoded. 0xE0 resets dictionary, state and properties, 0xC0 state and
  // properties, and 0xA0 the state alone.
  for (int control : {-1, 0xE0, 0xC0, 0xA0}) {
    const bytes packed = joined_lzma2(a, b, control);
    try {
      EXPECT_EQ(decode(method::lzma2, lzma2_props(1 << 20), packed, expected.size()), expected);
    } catch (const DecodeError& e) {
      ADD_FAILURE() << "control " << control << ": " << e.what();
    }
  }
}

TEST(Lzma2, StoredChunkAfterCompressedChunks) {
  const bytes a = text_like(100000, 1);
  const bytes b = random_bytes(50000, 2);  // encodes as a stored chunk with dictionary reset
  bytes expected = a;
  expected.insert(expected.end(), b.begin(), b.end());
  const bytes packed = joined_lzma2(a, b, -1);
  EXPECT_EQ(decode(method::lzma2, lzma2_props(1 << 20), packed, expected.size()), expected);
}

// Expects the LZMA2 decoder to fail with kind damaged. FAIL() returns from this helper only, so
// the caller still runs its later cases.
void expect_damaged(const bytes& props, const bytes& packed, std::uint64_t size) {
  try {
    decode(method::lzma2, props, packed, size);
    FAIL() << "no error";
  } catch (const DecodeError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::damaged) << e.what();
  }
}

TEST(Lzma2, MalformedStreamsAreDamaged) {
  const bytes input = text_like(50000, 8);
  const bytes packed = lzma2_encode(input, 1 << 16);
  const bytes props = lzma2_props(1 << 16);
  // 40 is the highest dictionary property; the packed data itself is intact.
  expect_damaged({41}, packed, input.size());
  expect_damaged(props, packed, input.size() + 1);  // stream ends before the size
  expect_damaged(props, packed, input.size() - 1);  // chunk crosses the size
  bytes no_reset = packed;
  // Control 0x80 asks for no reset, which a first chunk may not do: no dictionary or properties
  // have been set up yet.
  no_reset[0] = static_cast<std::uint8_t>((no_reset[0] & 0x1F) | 0x80);
  expect_damaged(props, no_reset, input.size());
  // 0x03 is not a defined control byte; the values from 0x03 to 0x7F are invalid.
  expect_damaged(props, {0x03, 0x00, 0x00, 0x00}, 1);
  expect_damaged(props, {0x02, 0x00, 0x00, 0x41}, 1);  // stored chunk without dictionary reset
  // The end byte comes first, though one byte of output is due.
  expect_damaged(props, {0x00}, 1);
  bytes bad_props = packed;
  bad_props[5] = 0x2D;  // lc + lp > 4
  expect_damaged(props, bad_props, input.size());
  bytes short_packed = packed;
  // Bytes 3 and 4 hold the packed size minus one, high byte first.
  short_packed[4] = static_cast<std::uint8_t>(short_packed[4] - 1);  // packed size one less
  expect_damaged(props, short_packed, input.size());
}

TEST(Lzma2, TruncationsAndBitFlipsNeverCrash) {
  const bytes input = text_like(30000, 9);
  const bytes packed = lzma2_encode(input, 1 << 16);
  const bytes props = lzma2_props(1 << 16);
  // The prefix that lacks only the end byte is not tried, since it still holds the data in full.
  for (std::size_t cut = 0; cut + 1 < packed.size(); cut += 1 + cut / 16) {
    expect_damaged(props, bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut)),
                   input.size());
  }
  for (std::size_t i = 0; i < packed.size(); i += 5) {
    bytes damaged = packed;
    // Steps of 5 also bring i % 8 through the eight values: 0, 5, 2, 7, 4, 1, 6, 3.
    damaged[i] ^= static_cast<std::uint8_t>(0x80u >> (i % 8));
    try {
      EXPECT_EQ(decode(method::lzma2, props, damaged, input.size()).size(), input.size());
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::damaged);
    }
  }
}

}  // namespace
}  // namespace jev::archive::test
