// MD5 and SHA-256 against published vectors.
#include "common/digest.h"

#include <gtest/gtest.h>

#include "../../fixtures/digest_vectors.h"

namespace jev::common {
namespace {

// Checks MD5 and SHA-256 hex output against known vectors, then feeds SHA-256 one byte at a time
// and expects the one-call digest.
TEST(Digest, Md5Vectors) {
  for (const test::DigestVector& vector : test::k_md5_vectors) {
    const std::string in(vector.input);
    EXPECT_EQ(md5_hex(in), vector.hex) << in;
  }
}

TEST(Digest, Sha256Vectors) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // At 56 bytes, the padding byte and the 8-byte length no longer fit into the 64-byte block, so
  // the padding runs into a second one.
  EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Digest, IncrementalSha256MatchesOneShot) {
  const std::string text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  Sha256Hasher hasher;
  for (char c : text) hasher.update(&c, 1);
  const Sha256Digest digest = hasher.finish();
  EXPECT_EQ(to_hex(digest.data(), digest.size()), sha256_hex(text));
}

}  // namespace
}  // namespace jev::common
