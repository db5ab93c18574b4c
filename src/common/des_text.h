// The DES-encrypted form of the interface-text and exception files: DES in ECB mode over
// 8-byte blocks of
//   0  4  L, little-endian
//   4  L  data
//   ..    zero bytes up to a multiple of 8
// The 8-byte key is 8 zero bytes into which the password's bytes are XOR-ed one after the
// other, starting again at the first key byte after the eighth.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace jev::common {

using DesKey = std::array<std::uint8_t, 8>;

DesKey des_key_from_password(std::string_view password);

// Plain DES in ECB mode over `size` bytes in place (a multiple of 8), any key accepted, the weak
// ones included (short passwords give them). The system's cipher on Windows, libgcrypt
// elsewhere. False when the size is not a multiple of 8 or the cipher fails; the bytes are
// then unspecified.
bool des_ecb(std::uint8_t* data, std::size_t size, const DesKey& key, bool encrypt);

// The data bytes; empty unless the input length n is a positive multiple of 8 and the
// decrypted L satisfies 0 < L <= n - 4 and n < L + 12.
std::string des_decrypt_text(std::string_view encrypted, std::string_view password);

// The encrypted form of `data` (its length must fit in 32 bits; larger input gives empty).
std::string des_encrypt_text(std::string_view data, std::string_view password);

}  // namespace jev::common
