// Derived keys of the 7z AES coder, kept for the life of the process. An archive usually
// encrypts its headers and every folder with one password and one salt, and each derivation
// costs 2^rounds SHA-256 steps (about 47 ms at the usual 2^19), so a key is derived once and
// looked up afterwards. Entries are found by a digest of (rounds, salt, password), so the cache
// holds no password; beyond a fixed count the oldest key is forgotten. Safe to use from
// several threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace jev::archive {

using AesKey = std::array<std::uint8_t, 32>;

class AesKeyCache {
 public:
  explicit AesKeyCache(std::size_t capacity) : capacity_(capacity) {}

  // The key for these inputs: a kept one, or the one `derive` makes (then kept). An exception
  // from `derive` passes through and nothing is kept.
  AesKey get(unsigned rounds_power, const std::vector<std::uint8_t>& salt,
             const std::vector<std::uint8_t>& password, const std::function<AesKey()>& derive);

  // How many times `derive` was called so far.
  std::uint64_t derivations() const;

 private:
  using Digest = std::array<std::uint8_t, 32>;

  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::deque<std::pair<Digest, AesKey>> keys_;  // oldest first
  std::uint64_t derivations_ = 0;
};

// The cache of the 7z AES coder.
AesKeyCache& aes_key_cache();

// Derives into the cache the key of `password_utf16le` for data written with the archiver's
// defaults (2^19 rounds, no salt), so that opening such an archive later finds it ready. For a
// thread of its own, started before the archive is read: the cache holds its lock while
// deriving, so an open that comes first or meanwhile waits for the key instead of deriving it
// twice. Other parameters simply miss the cache later. Never throws.
void prepare_default_aes_key(const std::vector<std::uint8_t>& password_utf16le) noexcept;

}  // namespace jev::archive
