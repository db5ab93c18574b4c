// The method table and make_decoder: names, unsupported methods, stream counts, Copy.
#include <gtest/gtest.h>

#include "unit/archive_codecs/codec_test_support.h"

namespace jev::archive::test {
namespace {

TEST(Coder, MethodNames) {
  EXPECT_EQ(method_name(method::lzma2), "LZMA2");
  EXPECT_EQ(method_name(method::bcj2), "BCJ2");
  EXPECT_EQ(method_name({0x03, 0x04, 0x01}), "PPMD");
  EXPECT_EQ(method_name({0x04, 0x02, 0x02}), "BZip2");
  // An id with no known name is shown as its bytes in hex, two digits each: 7F and 01 give "7F01".
  EXPECT_EQ(method_name({0x7F, 0x01}), "7F01");
  EXPECT_TRUE(is_supported_method(method::aes256));
  EXPECT_TRUE(is_supported_method({0x03, 0x04, 0x01}));
  EXPECT_FALSE(is_supported_method({0x04, 0x01, 0x09}));
}

TEST(Coder, UnsupportedMethodIsNamedInTheError) {
  try {
    decode({0x04, 0x01, 0x09}, {}, bytes(4), 4);
    // Reached only when decode returns normally; an exception of another type is not caught here
    // and fails the test too.
    FAIL() << "no error";
  } catch (const DecodeError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::unsupported);
    EXPECT_STREQ(e.what(), "unsupported compression method Deflate64");
  }
}

TEST(Coder, WrongStreamCountIsDamaged) {
  // The spec asks for 4 inputs but a single stream is passed, so make_decoder itself must throw,
  // before any read.
  CoderSpec spec{method::bcj2, {}, 4, 1};
  std::vector<std::unique_ptr<InStream>> inputs;
  inputs.push_back(stream_of({}));
  EXPECT_THROW(make_decoder(spec, std::move(inputs), 0, {}), DecodeError);
}

TEST(Coder, CopyPassesBytesAndChecksTheSize) {
  const bytes input = random_bytes(1000, 1);
  // Reads of 7 bytes do not divide 1000 (142 * 7 = 994), so the last one is a short read of 6.
  EXPECT_EQ(decode(method::copy, {}, input, 1000, 7), input);
  // A size below the input's just ends the output early, while one byte more than the input holds
  // is an error.
  EXPECT_EQ(decode(method::copy, {}, input, 600), bytes(input.begin(), input.begin() + 600));
  EXPECT_THROW(decode(method::copy, {}, input, 1001), DecodeError);
}

TEST(Coder, ErrorKindNames) {
  EXPECT_STREQ(error_kind_name(ErrorKind::wrong_password), "wrong password");
  EXPECT_STREQ(error_kind_name(ErrorKind::crc_mismatch), "CRC mismatch");
}

TEST(Coder, DecoderMemoryFollowsTheDictionary) {
  // Property 24 means a dictionary of 2 << (24 / 2 + 11) = 2^24 bytes, the lower bound here.
  EXPECT_GE(decoder_memory({method::lzma2, {24}}), 1u << 24);
  EXPECT_LT(decoder_memory({method::lzma2, {24}}), 1u << 26);
  EXPECT_GE(decoder_memory({method::lzma, {0x5D, 0, 0, 0, 1}}), 1u << 24);
}

}  // namespace
}  // namespace jev::archive::test
