// The DES-ECB encrypted text form; the cipher itself is the crypto backend's des_ecb.
#include "common/des_text.h"

namespace jev::common {
namespace {

constexpr std::size_t k_block = 8;
constexpr std::size_t k_length_field = 4;

// Runs DES-ECB over `data` (a multiple of 8 bytes) in place with the password's key.
bool des_ecb_text(std::string& data, std::string_view password, bool encrypt) {
  return des_ecb(reinterpret_cast<std::uint8_t*>(data.data()), data.size(),
                 des_key_from_password(password), encrypt);
}

// Builds the value from the highest byte down, so 05 00 00 00 gives 5. `bytes` must hold at least
// four bytes; des_decrypt_text has already refused anything shorter than a block.
std::uint32_t read_le32(std::string_view bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
  }
  return value;
}

}  // namespace

DesKey des_key_from_password(std::string_view password) {
  DesKey key{};
  for (std::size_t i = 0; i < password.size(); ++i) {
    key[i % key.size()] ^= static_cast<std::uint8_t>(password[i]);
  }
  return key;
}

std::string des_decrypt_text(std::string_view encrypted, std::string_view password) {
  const std::size_t n = encrypted.size();
  if (n == 0 || n % k_block != 0) return {};
  std::string plain(encrypted);
  if (!des_ecb_text(plain, password, false)) return {};
  const std::uint64_t length = read_le32(plain);
  // Padding is at most 7 bytes, so n must stay below L + 4 + 8: n = 16 accepts L from 5 to 12 and
  // refuses 4, which needs only one block. The 64-bit `length` keeps the sum from wrapping.
  if (length == 0 || length > n - k_length_field || n >= length + 12) return {};
  return plain.substr(k_length_field, static_cast<std::size_t>(length));
}

std::string des_encrypt_text(std::string_view data, std::string_view password) {
  // Leaves room for the 11 bytes added below, so `total` cannot wrap even with a 32-bit size_t.
  if (data.size() > 0xFFFFFFF0u) return {};
  std::string plain;
  // Rounds up to whole blocks: 5 data bytes give 16 / 8 * 8 = 16, 4 give 15 / 8 * 8 = 8.
  const std::size_t total = (k_length_field + data.size() + k_block - 1) / k_block * k_block;
  plain.reserve(total);
  const auto length = static_cast<std::uint32_t>(data.size());
  for (int i = 0; i < 4; ++i) plain.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  plain.append(data);
  plain.resize(total, '\0');
  if (!des_ecb_text(plain, password, true)) return {};
  return plain;
}

}  // namespace jev::common
