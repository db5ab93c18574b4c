// The process-wide cache of derived AES keys.
#include "archive/aes_key_cache.h"

#include <algorithm>

#include "common/digest.h"

namespace jev::archive {
namespace {

// Keys kept at most: a few archives with a few salts each.
constexpr std::size_t k_kept_keys = 16;

}  // namespace

AesKey AesKeyCache::get(unsigned rounds_power, const std::vector<std::uint8_t>& salt,
                        const std::vector<std::uint8_t>& password,
                        const std::function<AesKey()>& derive) {
  // Lengths go in front of the parts so that no two inputs share a digest input.
  std::vector<std::uint8_t> input;
  input.reserve(9 + salt.size() + password.size());
  input.push_back(static_cast<std::uint8_t>(rounds_power));
  for (int b = 0; b < 8; ++b) input.push_back(static_cast<std::uint8_t>(salt.size() >> (8 * b)));
  input.insert(input.end(), salt.begin(), salt.end());
  input.insert(input.end(), password.begin(), password.end());
  const Digest digest = common::sha256(input.data(), input.size());
  std::fill(input.begin(), input.end(), std::uint8_t{0});

  // The lock stays held while deriving: a second caller with the same inputs waits for the
  // key instead of deriving it again.
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = std::find_if(keys_.begin(), keys_.end(),
                                  [&digest](const auto& item) { return item.first == digest; });
  if (found != keys_.end()) return found->second;
  ++derivations_;
  const AesKey key = derive();
  if (capacity_ == 0) return key;
  if (keys_.size() >= capacity_) keys_.pop_front();
  keys_.emplace_back(digest, key);
  return key;
}

std::uint64_t AesKeyCache::derivations() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return derivations_;
}

AesKeyCache& aes_key_cache() {
  static AesKeyCache cache(k_kept_keys);
  return cache;
}

}  // namespace jev::archive
