// MD5 and SHA-256 through libgcrypt.
#include "common/digest.h"

#include <gcrypt.h>

#include <algorithm>

#include "common/crypto_init.h"

namespace jev::common {

Md5Digest md5(const void* data, std::size_t size) {
  ensure_crypto_ready();
  Md5Digest digest{};
  gcry_md_hash_buffer(GCRY_MD_MD5, digest.data(), data, size);
  return digest;
}

std::string md5_hex(std::string_view bytes) {
  const Md5Digest digest = md5(bytes.data(), bytes.size());
  return to_hex(digest.data(), digest.size());
}

Sha256Digest sha256(const void* data, std::size_t size) {
  ensure_crypto_ready();
  Sha256Digest digest{};
  gcry_md_hash_buffer(GCRY_MD_SHA256, digest.data(), data, size);
  return digest;
}

std::string sha256_hex(std::string_view bytes) {
  const Sha256Digest digest = sha256(bytes.data(), bytes.size());
  return to_hex(digest.data(), digest.size());
}

std::string to_hex(const void* data, std::size_t size) {
  static constexpr char k_digits[] = "0123456789abcdef";
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(k_digits[bytes[i] >> 4]);
    out.push_back(k_digits[bytes[i] & 0x0F]);
  }
  return out;
}

Sha256Hasher::Sha256Hasher() {
  ensure_crypto_ready();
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

}  // namespace jev::common
