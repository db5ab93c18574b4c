// Message digests: MD5 (package passwords, plug-in file names) and SHA-256 (the 7z key
// derivation, which feeds the hasher incrementally). The hashing itself is the system's on
// Windows (platform/win32/crypto_win32.cpp) and libgcrypt elsewhere (host/crypto_gcrypt.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace jev::common {

using Md5Digest = std::array<std::uint8_t, 16>;
using Sha256Digest = std::array<std::uint8_t, 32>;

Md5Digest md5(const void* data, std::size_t size);
// MD5 as 32 lower-case hex digits.
std::string md5_hex(std::string_view bytes);

Sha256Digest sha256(const void* data, std::size_t size);
std::string sha256_hex(std::string_view bytes);

// Lower-case hex of any bytes.
std::string to_hex(const void* data, std::size_t size);

// Incremental SHA-256. Not copyable; finish() may be called once, after which the object only
// needs destroying. Feed it large pieces: every update() is one call into the backend. Each
// hasher is used by one thread at a time; separate hashers may run on separate threads.
class Sha256Hasher {
 public:
  Sha256Hasher();
  ~Sha256Hasher();
  Sha256Hasher(const Sha256Hasher&) = delete;
  Sha256Hasher& operator=(const Sha256Hasher&) = delete;

  void update(const void* data, std::size_t size);
  Sha256Digest finish();

 private:
  void* handle_ = nullptr;  // the backend's hash object; null when it could not be made
};

}  // namespace jev::common
