// AES-256-CBC decryption through libgcrypt; the handle keeps the chaining value between calls.
#include "common/aes_cbc.h"

#include <gcrypt.h>

#include "common/crypto_init.h"

namespace jev::common {

Aes256CbcDecryptor::Aes256CbcDecryptor(const std::uint8_t* key, const std::uint8_t* iv) {
  ensure_crypto_ready();
  gcry_cipher_hd_t handle = nullptr;
  if (gcry_cipher_open(&handle, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_CBC, 0) != 0) return;
  if (gcry_cipher_setkey(handle, key, k_aes256_key_size) != 0 ||
      gcry_cipher_setiv(handle, iv, k_aes_block_size) != 0) {
    gcry_cipher_close(handle);
    return;
  }
  handle_ = handle;
}

Aes256CbcDecryptor::~Aes256CbcDecryptor() {
  if (handle_ != nullptr) gcry_cipher_close(static_cast<gcry_cipher_hd_t>(handle_));
}

bool Aes256CbcDecryptor::decrypt(std::uint8_t* data, std::size_t size) {
  if (handle_ == nullptr || size % k_aes_block_size != 0) return false;
  if (size == 0) return true;
  return gcry_cipher_decrypt(static_cast<gcry_cipher_hd_t>(handle_), data, size, nullptr, 0) == 0;
}

bool aes256_cbc_decrypt(const std::uint8_t* key32, const std::uint8_t* iv16, std::uint8_t* data,
                        std::size_t size) {
  Aes256CbcDecryptor decryptor(key32, iv16);
  return decryptor.decrypt(data, size);
}

}  // namespace jev::common
