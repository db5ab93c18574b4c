// The crypto backend of the Linux builds: MD5, SHA-256, DES-ECB and AES-256-CBC through
// libgcrypt. The Windows builds use the system's cryptography instead
// (platform/win32/crypto_win32.cpp).
#include <gcrypt.h>

#include <algorithm>

#include "common/aes_cbc.h"
#include "common/des_text.h"
#include "common/digest.h"

namespace jev::common {
namespace {

// Version check, no secure memory (nothing here needs locked pages, and the secure-memory pool
// would print warnings on systems that refuse to lock), initialisation done.
bool initialise_gcrypt() {
  gcry_check_version(nullptr);
  gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  return true;
}

// Every entry point calls this first; a function-local static is initialised exactly once, also
// under concurrent first calls.
void ensure_gcrypt_ready() {
  static const bool ready = initialise_gcrypt();
  (void)ready;
}

bool succeeded(gcry_error_t err) {
  return err == 0 || gcry_err_code(err) == GPG_ERR_WEAK_KEY;
}

// An AES-256-CBC cipher handle with its key and IV set; null when that fails.
void* open_aes_cbc(const std::uint8_t* key, const std::uint8_t* iv) {
  ensure_gcrypt_ready();
  gcry_cipher_hd_t handle = nullptr;
  if (gcry_cipher_open(&handle, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_CBC, 0) != 0) return nullptr;
  if (gcry_cipher_setkey(handle, key, k_aes256_key_size) != 0 ||
      gcry_cipher_setiv(handle, iv, k_aes_block_size) != 0) {
    gcry_cipher_close(handle);
    return nullptr;
  }
  return handle;
}

}  // namespace

Md5Digest md5(const void* data, std::size_t size) {
  ensure_gcrypt_ready();
  Md5Digest digest{};
  gcry_md_hash_buffer(GCRY_MD_MD5, digest.data(), data, size);
  return digest;
}

Sha256Digest sha256(const void* data, std::size_t size) {
  ensure_gcrypt_ready();
  Sha256Digest digest{};
  gcry_md_hash_buffer(GCRY_MD_SHA256, digest.data(), data, size);
  return digest;
}

Sha256Hasher::Sha256Hasher() {
  ensure_gcrypt_ready();
  gcry_md_hd_t handle = nullptr;
  if (gcry_md_open(&handle, GCRY_MD_SHA256, 0) == 0) handle_ = handle;
}

Sha256Hasher::~Sha256Hasher() {
  if (handle_ != nullptr) gcry_md_close(static_cast<gcry_md_hd_t>(handle_));
}

void Sha256Hasher::update(const void* data, std::size_t size) {
  if (handle_ != nullptr) gcry_md_write(static_cast<gcry_md_hd_t>(handle_), data, size);
}

Sha256Digest Sha256Hasher::finish() {
  Sha256Digest digest{};
  if (handle_ == nullptr) return digest;
  const unsigned char* result = gcry_md_read(static_cast<gcry_md_hd_t>(handle_), GCRY_MD_SHA256);
  if (result != nullptr) std::copy(result, result + digest.size(), digest.begin());
  return digest;
}

bool des_ecb(std::uint8_t* data, std::size_t size, const DesKey& key, bool encrypt) {
  if (size % 8 != 0) return false;
  ensure_gcrypt_ready();
  gcry_cipher_hd_t handle = nullptr;
  if (gcry_cipher_open(&handle, GCRY_CIPHER_DES, GCRY_CIPHER_MODE_ECB, 0) != 0) return false;
  gcry_cipher_ctl(handle, GCRYCTL_SET_ALLOW_WEAK_KEY, nullptr, 1);
  gcry_error_t err = gcry_cipher_setkey(handle, key.data(), key.size());
  if (succeeded(err) && size > 0) {
    err = encrypt ? gcry_cipher_encrypt(handle, data, size, nullptr, 0)
                  : gcry_cipher_decrypt(handle, data, size, nullptr, 0);
  }
  gcry_cipher_close(handle);
  return succeeded(err);
}

Aes256CbcDecryptor::Aes256CbcDecryptor(const std::uint8_t* key, const std::uint8_t* iv)
    : handle_(open_aes_cbc(key, iv)) {}

Aes256CbcDecryptor::~Aes256CbcDecryptor() {
  if (handle_ != nullptr) gcry_cipher_close(static_cast<gcry_cipher_hd_t>(handle_));
}

bool Aes256CbcDecryptor::decrypt(std::uint8_t* data, std::size_t size) {
  if (handle_ == nullptr || size % k_aes_block_size != 0) return false;
  if (size == 0) return true;
  return gcry_cipher_decrypt(static_cast<gcry_cipher_hd_t>(handle_), data, size, nullptr, 0) == 0;
}

Aes256CbcEncryptor::Aes256CbcEncryptor(const std::uint8_t* key, const std::uint8_t* iv)
    : handle_(open_aes_cbc(key, iv)) {}

Aes256CbcEncryptor::~Aes256CbcEncryptor() {
  if (handle_ != nullptr) gcry_cipher_close(static_cast<gcry_cipher_hd_t>(handle_));
}

bool Aes256CbcEncryptor::encrypt(std::uint8_t* data, std::size_t size) {
  if (handle_ == nullptr || size % k_aes_block_size != 0) return false;
  if (size == 0) return true;
  return gcry_cipher_encrypt(static_cast<gcry_cipher_hd_t>(handle_), data, size, nullptr, 0) == 0;
}

}  // namespace jev::common
