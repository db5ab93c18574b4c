// The DES-ECB text form: key rule, round trips, and the validity rules of the length prefix.
#include "common/des_text.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace jev::common {
namespace {

// Raw DES-ECB of whole blocks, to build inputs that the encrypting helper would never make.
std::string raw_encrypt(std::string plain, std::string_view password) {
  const DesKey key = des_key_from_password(password);
  gcry_cipher_hd_t handle = nullptr;
  EXPECT_EQ(gcry_cipher_open(&handle, GCRY_CIPHER_DES, GCRY_CIPHER_MODE_ECB, 0), 0u);
  gcry_cipher_ctl(handle, GCRYCTL_SET_ALLOW_WEAK_KEY, nullptr, 1);
  gcry_cipher_setkey(handle, key.data(), key.size());
  gcry_cipher_encrypt(handle, plain.data(), plain.size(), nullptr, 0);
  gcry_cipher_close(handle);
  return plain;
}

std::string le32(std::uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

TEST(DesText, KeyIsThePasswordXoredIntoEightZeroBytes) {
  EXPECT_EQ(des_key_from_password(""), (DesKey{0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(des_key_from_password("GUI"), (DesKey{'G', 'U', 'I', 0, 0, 0, 0, 0}));
  EXPECT_EQ(des_key_from_password("ABCDEFGHIJ"),
            (DesKey{'A' ^ 'I', 'B' ^ 'J', 'C', 'D', 'E', 'F', 'G', 'H'}));
}

TEST(DesText, KnownAnswer) {
  // The classic DES example: key 13 34 57 79 9B BC DF F1, block 01 23 45 67 89 AB CD EF.
  const std::string password = "\x13\x34\x57\x79\x9B\xBC\xDF\xF1";
  EXPECT_EQ(raw_encrypt("\x01\x23\x45\x67\x89\xAB\xCD\xEF", password),
            "\x85\xE8\x13\x54\x0F\x0A\xB4\x05");
  // Block 1 holds L = 4 and the four data bytes.
  const std::string encrypted = raw_encrypt(le32(4) + "data", password);
  EXPECT_EQ(des_decrypt_text(encrypted, password), "data");
}

TEST(DesText, RoundTripsEveryPaddingLength) {
  for (const std::string password : {"GUI", "E", "", "a long password!"}) {
    for (std::size_t n = 1; n <= 20; ++n) {
      const std::string data(n, static_cast<char>('a' + n));
      const std::string encrypted = des_encrypt_text(data, password);
      ASSERT_EQ(encrypted.size() % 8, 0u);
      EXPECT_EQ(des_decrypt_text(encrypted, password), data) << password << " " << n;
    }
  }
  const std::string text = "[\xD7\xE9]\r\nA=\xD6\xD0\xCE\xC4\r\n";
  EXPECT_EQ(des_decrypt_text(des_encrypt_text(text, "GUI"), "GUI"), text);
}

struct InvalidCase {
  const char* what;
  std::string encrypted;
};

TEST(DesText, InvalidInputGivesEmpty) {
  const std::string pw = "E";
  const std::string good = des_encrypt_text("hello world", pw);
  const InvalidCase cases[] = {
      {"empty input", ""},
      {"length not a multiple of 8", good.substr(0, good.size() - 1)},
      {"one extra byte", good + "x"},
      {"length prefix zero", raw_encrypt(le32(0) + "abcd", pw)},
      // n = 8: L may be at most n - 4 = 4.
      {"length prefix past the data", raw_encrypt(le32(5) + "abcd", pw)},
      // n = 16, L = 4: 16 < 4 + 12 fails, too much padding.
      {"too much padding", raw_encrypt(le32(4) + "abcd" + std::string(8, '\0'), pw)},
      {"huge length prefix", raw_encrypt(le32(0xFFFFFFFF) + "abcd", pw)},
  };
  for (const auto& c : cases) EXPECT_EQ(des_decrypt_text(c.encrypted, pw), "") << c.what;
}

TEST(DesText, LengthPrefixAtTheLimitsIsAccepted) {
  const std::string pw = "GUI";
  // n = 16: L = 5 is the smallest allowed (16 < 17), L = 12 the largest (12 <= 16 - 4).
  EXPECT_EQ(des_decrypt_text(raw_encrypt(le32(5) + "abcdefghijkl", pw), pw), "abcde");
  EXPECT_EQ(des_decrypt_text(raw_encrypt(le32(12) + "abcdefghijkl", pw), pw), "abcdefghijkl");
}

TEST(DesText, WrongPasswordDoesNotGiveTheText) {
  const std::string encrypted = des_encrypt_text("secret text", "GUI");
  EXPECT_NE(des_decrypt_text(encrypted, "GUJ"), "secret text");
}

}  // namespace
}  // namespace jev::common
