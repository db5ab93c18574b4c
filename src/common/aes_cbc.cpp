// The one-shot AES-256-CBC decryption over the backend's chained decryptor.
#include "common/aes_cbc.h"

namespace jev::common {

bool aes256_cbc_decrypt(const std::uint8_t* key32, const std::uint8_t* iv16, std::uint8_t* data,
                        std::size_t size) {
  Aes256CbcDecryptor decryptor(key32, iv16);
  return decryptor.decrypt(data, size);
}

}  // namespace jev::common
