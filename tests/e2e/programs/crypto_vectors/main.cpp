// Known-answer checks of the Windows crypto backend (the system's CNG and CryptoAPI) with the
// vectors of the host tests, and the stored forms the Linux tools write:
//   crypto_vectors                     every check; one line each ("ok NAME" / "FAIL NAME: ...")
//                                      and the speed of the key derivation and of AES
//   crypto_vectors des-decrypt IN PASSWORD OUT
//                                      the DES text form IN decrypted into OUT
// Exit code 0 when everything matched, 1 when some check failed, 2 on bad arguments.
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../../../fixtures/digest_vectors.h"
#include "common/aes_cbc.h"
#include "common/codepage.h"
#include "common/des_text.h"
#include "common/digest.h"

namespace {

using namespace jev::common;
using bytes = std::vector<std::uint8_t>;

int failures = 0;

void check(bool passed, const char* name, const std::string& detail = {}) {
  if (passed) {
    std::printf("ok %s\n", name);
  } else {
    ++failures;
    std::printf("FAIL %s%s%s\n", name, detail.empty() ? "" : ": ", detail.c_str());
  }
}

void check_equal(const std::string& got, const std::string& want, const char* name) {
  check(got == want, name, "got " + got + ", want " + want);
}

bytes from_hex(const std::string& hex) {
  bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

std::string hex(const void* data, std::size_t size) {
  return to_hex(data, size);
}
std::string hex(const std::string& s) {
  return to_hex(s.data(), s.size());
}
std::string hex(const bytes& b) {
  return to_hex(b.data(), b.size());
}

void check_md5() {
  bool all = true;
  for (const jev::test::DigestVector& vector : jev::test::k_md5_vectors) {
    const std::string in(vector.input), want(vector.hex);
    if (md5_hex(in) != want) {
      all = false;
      std::printf("  md5 of \"%s\": %s, want %s\n", hex(in).c_str(), md5_hex(in).c_str(),
                  want.c_str());
    }
  }
  check(all, "md5");
}

void check_sha256() {
  check_equal(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
              "sha256 empty");
  check_equal(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
              "sha256 two blocks");
  // A million 'a', fed in pieces of every size from 1 byte up.
  const std::string million(1000000, 'a');
  Sha256Hasher hasher;
  std::size_t at = 0;
  for (std::size_t piece = 1; at < million.size(); piece = piece * 3 + 1) {
    const std::size_t n = std::min(piece, million.size() - at);
    hasher.update(million.data() + at, n);
    at += n;
  }
  const Sha256Digest digest = hasher.finish();
  check_equal(hex(digest.data(), digest.size()),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
              "sha256 incremental");
}

// The 7z key derivation as the AES coder does it: 2^19 rounds of salt, UTF-16LE password and
// 64-bit round number, handed to one hasher many rounds at a time.
void check_key_derivation() {
  const bytes salt{1, 2, 3, 4, 5, 6, 7, 8};
  const bytes password = from_hex("c65b0178610062006300");  // "密码abc"
  const std::size_t unit = salt.size() + password.size() + 8;
  constexpr std::size_t k_batch = 1024;
  constexpr std::uint64_t k_rounds = std::uint64_t{1} << 19;
  const auto start = std::chrono::steady_clock::now();
  bytes batch(unit * k_batch);
  Sha256Hasher hasher;
  for (std::uint64_t done = 0; done < k_rounds; done += k_batch) {
    for (std::size_t k = 0; k < k_batch; ++k) {
      std::uint8_t* at = batch.data() + k * unit;
      std::copy(salt.begin(), salt.end(), at);
      std::copy(password.begin(), password.end(), at + salt.size());
      for (int b = 0; b < 8; ++b)
        at[unit - 8 + b] = static_cast<std::uint8_t>((done + k) >> (8 * b));
    }
    hasher.update(batch.data(), batch.size());
  }
  const Sha256Digest key = hasher.finish();
  const auto ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
  check_equal(hex(key.data(), key.size()),
              "f7893af0e4a0e9b4eb9521897189d2f14d3970d866160611955444d16175af2c",
              "7z key derivation");
  std::printf("time key derivation (2^19 rounds): %.1f ms\n", ms.count());
}

void check_des() {
  // The classic DES example: key 13 34 57 79 9B BC DF F1, block 01 23 45 67 89 AB CD EF.
  const DesKey key{0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
  bytes block = from_hex("0123456789abcdef");
  check(des_ecb(block.data(), block.size(), key, true) && hex(block) == "85e813540f0ab405",
        "des known answer", hex(block));
  check(des_ecb(block.data(), block.size(), key, false) && hex(block) == "0123456789abcdef",
        "des decrypt", hex(block));
  check(!des_ecb(block.data(), 7, key, true), "des refuses a partial block");
  // The stored forms as the Linux tools write them (GUItext.ini, Except.ini, and an empty
  // password, whose all-zero key DES counts as weak).
  const struct {
    const char* plain;
    const char* password;
    const char* stored;
  } cases[] = {
      {"[Text]\r\nTitle=\xD6\xD0\xCE\xC4\r\n", "GUI",
       "b6aa642efefa2082eb5ed1fdd29c9da001c20024f5459946"},
      {"exception list", "E", "894fff82eb50e385b6d2bf49240bba02dee3208496034817"},
      {"zero key", "", "54c9ad2740e7a324d1f7c4eae80d1f9f"},
  };
  for (const auto& c : cases) {
    const std::string name = std::string("des text form \"") + c.password + "\"";
    check_equal(hex(des_encrypt_text(c.plain, c.password)), c.stored, name.c_str());
    const bytes stored = from_hex(c.stored);
    const std::string plain =
        des_decrypt_text(std::string(stored.begin(), stored.end()), c.password);
    check(plain == c.plain, (name + " decrypts").c_str(), hex(plain));
  }
}

const bytes k_aes_key =
    from_hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const bytes k_aes_iv = from_hex("000102030405060708090a0b0c0d0e0f");
const std::string k_aes_plain =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const bytes k_aes_cipher = from_hex(
    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");

// `data` decrypted with the vector's key and IV in pieces of `piece` bytes (0: one call).
bytes aes_in_pieces(bytes data, std::size_t piece) {
  Aes256CbcDecryptor decryptor(k_aes_key.data(), k_aes_iv.data());
  if (piece == 0) piece = data.size();
  for (std::size_t at = 0; at < data.size(); at += piece) {
    if (!decryptor.decrypt(data.data() + at, std::min(piece, data.size() - at))) return {};
  }
  return data;
}

void check_aes() {
  bytes data = k_aes_cipher;
  check(aes256_cbc_decrypt(k_aes_key.data(), k_aes_iv.data(), data.data(), data.size()) &&
            hex(data) == k_aes_plain,
        "aes-256-cbc known answer", hex(data));
  Aes256CbcDecryptor decryptor(k_aes_key.data(), k_aes_iv.data());
  data = k_aes_cipher;
  const bool chained = decryptor.ok() && decryptor.decrypt(data.data(), 16) &&
                       decryptor.decrypt(data.data() + 16, 0) &&
                       decryptor.decrypt(data.data() + 16, 48);
  check(chained && hex(data) == k_aes_plain, "aes-256-cbc chain across calls", hex(data));
  data = k_aes_cipher;
  check(!decryptor.decrypt(data.data(), 15) && data == k_aes_cipher,
        "aes-256-cbc refuses a partial block");
  // Encryption (the package builder's), in one call and chained across two.
  data = from_hex(k_aes_plain);
  Aes256CbcEncryptor encryptor(k_aes_key.data(), k_aes_iv.data());
  const bool encrypted = encryptor.ok() && encryptor.encrypt(data.data(), 16) &&
                         encryptor.encrypt(data.data() + 16, 48);
  check(encrypted && data == k_aes_cipher, "aes-256-cbc encryption known answer", hex(data));

  // Large input: one call, 64 KiB pieces, and four threads at once all give the same bytes.
  bytes large(4 << 20);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const auto start = std::chrono::steady_clock::now();
  const bytes whole = aes_in_pieces(large, 0);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
  check(!whole.empty() && aes_in_pieces(large, 65536) == whole, "aes-256-cbc in pieces");
  std::vector<bytes> results(4);
  std::vector<std::thread> threads;
  for (auto& result : results) {
    threads.emplace_back([&large, &result] { result = aes_in_pieces(large, 65536); });
  }
  for (auto& thread : threads) thread.join();
  bool same = true;
  for (const auto& result : results) same = same && result == whole;
  check(same, "aes-256-cbc on four threads");
  std::printf("time aes-256-cbc: %.0f MB/s\n", large.size() / 1e6 / seconds.count());
}

std::string narrow(const wchar_t* arg) {
  return utf16_to_gbk(std::u16string(reinterpret_cast<const char16_t*>(arg), std::wcslen(arg)));
}

int des_decrypt_file(const wchar_t* in, const wchar_t* password, const wchar_t* out) {
  std::ifstream input(in, std::ios::binary);
  const std::string stored{std::istreambuf_iterator<char>(input), {}};
  const std::string plain = des_decrypt_text(stored, narrow(password));
  if (plain.empty()) return 1;
  std::ofstream(out, std::ios::binary) << plain;
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 5 && std::wcscmp(argv[1], L"des-decrypt") == 0) {
    return des_decrypt_file(argv[2], argv[3], argv[4]);
  }
  if (argc != 1) return 2;
  check_md5();
  check_sha256();
  check_key_derivation();
  check_des();
  check_aes();
  std::printf("crypto_vectors: %d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
