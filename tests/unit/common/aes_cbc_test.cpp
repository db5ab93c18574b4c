// AES-256-CBC decryption and encryption: the published CBC-AES256 vectors, whole and block by
// block.
#include "common/aes_cbc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jev::common {
namespace {

// Reads two hex digits per step, so "603d" gives the bytes 0x60 and 0x3D. The bound i + 1 < size
// leaves out a lone last digit, and empty text gives no bytes. std::stoi throws when a pair does
// not start with a hex digit.
std::vector<std::uint8_t> from_hex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

const auto k_key = from_hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const auto k_iv = from_hex("000102030405060708090a0b0c0d0e0f");
const auto k_cipher = from_hex(
    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");
const auto k_plain = from_hex(
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");

TEST(AesCbc, DecryptsTheVectorInOneCall) {
  auto data = k_cipher;
  ASSERT_TRUE(aes256_cbc_decrypt(k_key.data(), k_iv.data(), data.data(), data.size()));
  EXPECT_EQ(data, k_plain);
}

// The 64 bytes go in as 16, 0 and 48. The third call needs the first ciphertext block as its
// chaining value, but that block was already overwritten in place, so the decryptor has to keep
// its own copy, and the empty call must not disturb it.
TEST(AesCbc, KeepsTheChainAcrossCalls) {
  Aes256CbcDecryptor decryptor(k_key.data(), k_iv.data());
  ASSERT_TRUE(decryptor.ok());
  auto data = k_cipher;
  ASSERT_TRUE(decryptor.decrypt(data.data(), 16));
  ASSERT_TRUE(decryptor.decrypt(data.data() + 16, 0));
  ASSERT_TRUE(decryptor.decrypt(data.data() + 16, 48));
  EXPECT_EQ(data, k_plain);
}

TEST(AesCbc, RefusesPartialBlocks) {
  Aes256CbcDecryptor decryptor(k_key.data(), k_iv.data());
  auto data = k_cipher;
  // One byte short of a block: the call fails and must leave the buffer as it was.
  EXPECT_FALSE(decryptor.decrypt(data.data(), 15));
  EXPECT_EQ(data, k_cipher);
}

TEST(AesCbc, EncryptsTheVectorAcrossCalls) {
  Aes256CbcEncryptor encryptor(k_key.data(), k_iv.data());
  ASSERT_TRUE(encryptor.ok());
  auto data = k_plain;
  ASSERT_TRUE(encryptor.encrypt(data.data(), 32));
  ASSERT_TRUE(encryptor.encrypt(data.data() + 32, 32));
  EXPECT_EQ(data, k_cipher);
  // Half a block is refused. This comes last because the buffer has been compared by then.
  EXPECT_FALSE(encryptor.encrypt(data.data(), 8));
}

}  // namespace
}  // namespace jev::common
