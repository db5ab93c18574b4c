// The hex forms of the digests; the digests themselves come from the crypto backend of the
// target system.
#include "common/digest.h"

namespace jev::common {

std::string md5_hex(std::string_view bytes) {
  const Md5Digest digest = md5(bytes.data(), bytes.size());
  return to_hex(digest.data(), digest.size());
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

}  // namespace jev::common
