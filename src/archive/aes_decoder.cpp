// The 7z AES-256 coder: CBC decryption with a key derived from the password by iterated
// SHA-256 (derived once per password, salt and round count: see aes_key_cache.h).
//
// Properties: byte 0 bits 0-5 = log2 of the key rounds (0x3F: no hashing), bit 7 = a salt
// follows, bit 6 = an IV follows; when either is set, byte 1 holds the extra salt size (high
// nibble) and extra IV size (low nibble), each added to its bit. Then the salt, then the IV
// (zero-padded to 16 bytes).
#include <algorithm>
#include <array>
#include <cstring>

#include "archive/aes_key_cache.h"
#include "archive/decoders.h"
#include "archive/input_buffer.h"
#include "common/aes_cbc.h"
#include "common/digest.h"

namespace jev::archive {
namespace {

constexpr unsigned k_no_hashing = 0x3F;
// What the archiver writes when asked for nothing else.
constexpr unsigned k_default_rounds_power = 19;
constexpr unsigned k_max_rounds_power = 24;
constexpr std::size_t k_block = 16;
constexpr std::size_t k_buffer = std::size_t{1} << 16;
constexpr const char* k_name = "7zAES";

struct aes_params {
  unsigned rounds_power = 0;
  byte_vector salt;
  std::array<std::uint8_t, 16> iv{};
};

aes_params parse_params(const byte_vector& props) {
  aes_params p;
  if (props.empty()) throw_damaged(k_name, "invalid properties");
  p.rounds_power = props[0] & 0x3F;
  if ((props[0] & 0xC0) == 0) return p;
  if (props.size() < 2) throw_damaged(k_name, "invalid properties");
  const std::size_t salt_size = ((props[0] >> 7) & 1u) + (props[1] >> 4);
  const std::size_t iv_size = ((props[0] >> 6) & 1u) + (props[1] & 0x0Fu);
  if (props.size() != 2 + salt_size + iv_size) throw_damaged(k_name, "invalid properties");
  p.salt.assign(props.begin() + 2, props.begin() + 2 + static_cast<std::ptrdiff_t>(salt_size));
  std::copy_n(props.begin() + 2 + static_cast<std::ptrdiff_t>(salt_size), iv_size, p.iv.begin());
  return p;
}

// SHA-256 over (salt, password, 64-bit little-endian round number) for every round; many
// rounds go to the hasher in one call.
std::array<std::uint8_t, 32> derive_key(const aes_params& p, const byte_vector& password) {
  std::array<std::uint8_t, 32> key{};
  if (p.rounds_power == k_no_hashing) {
    byte_vector joined = p.salt;
    joined.insert(joined.end(), password.begin(), password.end());
    std::copy_n(joined.begin(), std::min(joined.size(), key.size()), key.begin());
    return key;
  }
  if (p.rounds_power > k_max_rounds_power) {
    throw DecodeError(ErrorKind::unsupported, "7zAES: too many key derivation rounds");
  }
  const std::size_t unit = p.salt.size() + password.size() + 8;
  constexpr std::size_t k_batch = 1024;
  byte_vector batch(unit * k_batch);
  for (std::size_t k = 0; k < k_batch; ++k) {
    std::uint8_t* at = batch.data() + k * unit;
    std::copy(p.salt.begin(), p.salt.end(), at);
    std::copy(password.begin(), password.end(), at + p.salt.size());
  }
  common::Sha256Hasher hasher;
  const std::uint64_t rounds = std::uint64_t{1} << p.rounds_power;
  for (std::uint64_t done = 0; done < rounds;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(k_batch, rounds - done));
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint64_t counter = done + k;
      std::uint8_t* at = batch.data() + k * unit + unit - 8;
      for (int b = 0; b < 8; ++b) at[b] = static_cast<std::uint8_t>(counter >> (8 * b));
    }
    hasher.update(batch.data(), n * unit);
    done += n;
  }
  const common::Sha256Digest digest = hasher.finish();
  std::copy(digest.begin(), digest.end(), key.begin());
  return key;
}

class aes_stream final : public InStream {
 public:
  aes_stream(std::unique_ptr<InStream> input, const std::array<std::uint8_t, 32>& key,
             const std::array<std::uint8_t, 16>& iv, std::uint64_t unpack_size)
      : input_(std::move(input)),
        cipher_(key.data(), iv.data()),
        buffer_(k_buffer),
        remaining_(unpack_size) {
    if (!cipher_.ok()) throw_damaged(k_name, "cipher could not be set up");
  }

  std::size_t read(std::uint8_t* out, std::size_t count) override {
    std::size_t done = 0;
    while (done < count && remaining_ > 0) {
      if (begin_ == end_) refill();
      const std::size_t n = static_cast<std::size_t>(
          std::min<std::uint64_t>({count - done, end_ - begin_, remaining_}));
      std::memcpy(out + done, buffer_.data() + begin_, n);
      begin_ += n;
      done += n;
      remaining_ -= n;
    }
    return done;
  }

 private:
  // Reads and decrypts whole blocks: as many as fit, but no more than the output needs.
  void refill() {
    const std::uint64_t needed = (remaining_ + k_block - 1) / k_block * k_block;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(k_buffer, needed));
    std::size_t got = 0;
    while (got < want) {
      const std::size_t n = input_->read(buffer_.data() + got, want - got);
      if (n == 0) break;
      got += n;
    }
    if (got < want) throw_truncated(k_name);
    cipher_.decrypt(buffer_.data(), got);
    begin_ = 0;
    end_ = got;
    if (got == needed) check_padding();
  }

  // The encoder fills the last block with zeros; anything else means the key is wrong.
  void check_padding() {
    const std::size_t data_end = static_cast<std::size_t>(remaining_);
    for (std::size_t i = data_end; i < end_; ++i) {
      if (buffer_[i] != 0) throw DecodeError(ErrorKind::wrong_password, "wrong password");
    }
  }

  std::unique_ptr<InStream> input_;
  common::Aes256CbcDecryptor cipher_;
  byte_vector buffer_;
  std::uint64_t remaining_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace

std::unique_ptr<InStream> make_aes_decoder(std::unique_ptr<InStream> input,
                                           const byte_vector& props, std::uint64_t unpack_size,
                                           const DecodeContext& context) {
  const aes_params params = parse_params(props);
  if (!context.password_given) {
    throw DecodeError(ErrorKind::wrong_password, "the data is encrypted and no password was given");
  }
  const AesKey key =
      aes_key_cache().get(params.rounds_power, params.salt, context.password_utf16le,
                          [&] { return derive_key(params, context.password_utf16le); });
  return std::make_unique<aes_stream>(std::move(input), key, params.iv, unpack_size);
}

void prepare_default_aes_key(const std::vector<std::uint8_t>& password_utf16le) noexcept {
  try {
    aes_params params;
    params.rounds_power = k_default_rounds_power;
    aes_key_cache().get(params.rounds_power, params.salt, password_utf16le,
                        [&] { return derive_key(params, password_utf16le); });
  } catch (...) {
    // Out of memory or no hasher: the open derives the key itself, or reports why it cannot.
  }
}

}  // namespace jev::archive
