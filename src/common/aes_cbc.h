// AES-256 in CBC mode: the cipher of encrypted 7z streams. The installer only decrypts; the
// package builder also encrypts (it re-encrypts the archiver's streams under IVs of its own).
// Both keep the chaining state, so a stream can be processed in successive pieces. The cipher is
// the system's on Windows (platform/win32/crypto_win32.cpp) and libgcrypt elsewhere
// (host/crypto_gcrypt.cpp). One decryptor serves one thread at a time; separate decryptors
// may run on separate threads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jev::common {

inline constexpr std::size_t k_aes_block_size = 16;
inline constexpr std::size_t k_aes256_key_size = 32;

class Aes256CbcDecryptor {
 public:
  // `key` points at 32 bytes, `iv` at 16; both are copied. ok() is false when the cipher could
  // not be set up.
  Aes256CbcDecryptor(const std::uint8_t* key, const std::uint8_t* iv);
  ~Aes256CbcDecryptor();
  Aes256CbcDecryptor(const Aes256CbcDecryptor&) = delete;
  Aes256CbcDecryptor& operator=(const Aes256CbcDecryptor&) = delete;

  bool ok() const { return handle_ != nullptr; }

  // Decrypts `size` bytes in place, continuing the chain of earlier calls. `size` must be a
  // multiple of 16; false (data untouched) otherwise or when the cipher is not set up.
  bool decrypt(std::uint8_t* data, std::size_t size);

 private:
  void* handle_ = nullptr;  // the backend's key object; null when it could not be made
};

// The encrypting counterpart, for the package builder.
class Aes256CbcEncryptor {
 public:
  // `key` points at 32 bytes, `iv` at 16; both are copied.
  Aes256CbcEncryptor(const std::uint8_t* key, const std::uint8_t* iv);
  ~Aes256CbcEncryptor();
  Aes256CbcEncryptor(const Aes256CbcEncryptor&) = delete;
  Aes256CbcEncryptor& operator=(const Aes256CbcEncryptor&) = delete;

  bool ok() const { return handle_ != nullptr; }

  // Encrypts `size` bytes (a multiple of 16) in place, continuing the chain of earlier calls.
  bool encrypt(std::uint8_t* data, std::size_t size);

 private:
  void* handle_ = nullptr;
};

// One-shot form: decrypts `size` bytes (a multiple of 16) in place.
bool aes256_cbc_decrypt(const std::uint8_t* key32, const std::uint8_t* iv16, std::uint8_t* data,
                        std::size_t size);

}  // namespace jev::common
