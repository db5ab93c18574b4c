// The crypto backend of the Windows builds: the system's cryptography instead of a library
// linked into the image. MD5, SHA-256 and AES-256-CBC go through CNG (bcrypt.dll); DES, which
// not every CNG provides (Wine's has none), through the CryptoAPI's AES provider, which has it
// everywhere. The Linux builds use libgcrypt (common/host/crypto_gcrypt.cpp).
//
// The CNG algorithm providers are opened once per process and shared by every thread; hash and
// key objects are made per use, so each belongs to one caller.
#include <windows.h>
// After <windows.h>, which they need.
#include <bcrypt.h>
#include <wincrypt.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "common/aes_cbc.h"
#include "common/des_text.h"
#include "common/digest.h"

namespace jev::common {
namespace {

// The most one CNG or CryptoAPI call takes (their sizes are 32-bit); a multiple of 16.
constexpr std::size_t k_max_call = std::size_t{1} << 30;

bool succeeded(NTSTATUS status) {
  return BCRYPT_SUCCESS(status);
}

// Runs `step(bytes, n)` over `size` bytes in pieces that one call takes; false as soon as a
// step fails.
template <typename Step>
bool in_pieces(std::uint8_t* data, std::size_t size, Step step) {
  while (size > 0) {
    const std::size_t n = std::min(size, k_max_call);
    if (!step(data, n)) return false;
    data += n;
    size -= n;
  }
  return true;
}

BCRYPT_ALG_HANDLE open_provider(const wchar_t* algorithm) {
  BCRYPT_ALG_HANDLE handle = nullptr;
  if (!succeeded(::BCryptOpenAlgorithmProvider(&handle, algorithm, nullptr, 0))) return nullptr;
  return handle;
}

BCRYPT_ALG_HANDLE open_aes_cbc() {
  BCRYPT_ALG_HANDLE handle = open_provider(BCRYPT_AES_ALGORITHM);
  if (handle == nullptr) return nullptr;
  auto* mode = reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_CBC));
  if (!succeeded(::BCryptSetProperty(handle, BCRYPT_CHAINING_MODE, mode,
                                     sizeof(BCRYPT_CHAIN_MODE_CBC), 0))) {
    ::BCryptCloseAlgorithmProvider(handle, 0);
    return nullptr;
  }
  return handle;
}

// The process's providers; a null handle means the system lacks that algorithm. Opening costs
// enough to be done once; the handles are only read afterwards, which CNG allows from any
// thread.
struct Providers {
  BCRYPT_ALG_HANDLE md5 = open_provider(BCRYPT_MD5_ALGORITHM);
  BCRYPT_ALG_HANDLE sha256 = open_provider(BCRYPT_SHA256_ALGORITHM);
  BCRYPT_ALG_HANDLE aes_cbc = open_aes_cbc();

  Providers() = default;
  Providers(const Providers&) = delete;
  Providers& operator=(const Providers&) = delete;
  ~Providers() {
    for (BCRYPT_ALG_HANDLE handle : {md5, sha256, aes_cbc}) {
      if (handle != nullptr) ::BCryptCloseAlgorithmProvider(handle, 0);
    }
  }
};

const Providers& providers() {
  static const Providers instance;
  return instance;
}

BCRYPT_HASH_HANDLE create_hash(BCRYPT_ALG_HANDLE provider) {
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (provider == nullptr ||
      !succeeded(::BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0))) {
    return nullptr;
  }
  return hash;
}

bool hash_data(BCRYPT_HASH_HANDLE hash, const void* data, std::size_t size) {
  return in_pieces(static_cast<std::uint8_t*>(const_cast<void*>(data)), size,
                   [hash](std::uint8_t* bytes, std::size_t n) {
                     return succeeded(::BCryptHashData(hash, bytes, static_cast<ULONG>(n), 0));
                   });
}

// The digest of `data` by `provider`, all zero bytes when the system could not compute it.
template <std::size_t N>
std::array<std::uint8_t, N> hash_buffer(BCRYPT_ALG_HANDLE provider, const void* data,
                                        std::size_t size) {
  std::array<std::uint8_t, N> digest{};
  BCRYPT_HASH_HANDLE hash = create_hash(provider);
  if (hash == nullptr) return digest;
  if (!hash_data(hash, data, size) || !succeeded(::BCryptFinishHash(hash, digest.data(), N, 0))) {
    digest.fill(0);
  }
  ::BCryptDestroyHash(hash);
  return digest;
}

// A CryptoAPI DES key in ECB mode; the provider context lives as long as the key.
class CapiDesKey {
 public:
  explicit CapiDesKey(const DesKey& key) {
    if (!::CryptAcquireContextW(&provider_, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) {
      provider_ = 0;
      return;
    }
    struct {
      BLOBHEADER header;
      DWORD size;
      BYTE key[8];
    } blob{{PLAINTEXTKEYBLOB, CUR_BLOB_VERSION, 0, CALG_DES}, 8, {}};
    std::memcpy(blob.key, key.data(), key.size());
    const BOOL imported = ::CryptImportKey(provider_, reinterpret_cast<const BYTE*>(&blob),
                                           sizeof(blob), 0, 0, &key_);
    SecureZeroMemory(&blob, sizeof(blob));
    if (!imported) {
      key_ = 0;
      return;
    }
    DWORD mode = CRYPT_MODE_ECB;
    if (!::CryptSetKeyParam(key_, KP_MODE, reinterpret_cast<const BYTE*>(&mode), 0)) {
      ::CryptDestroyKey(key_);
      key_ = 0;
    }
  }
  ~CapiDesKey() {
    if (key_ != 0) ::CryptDestroyKey(key_);
    if (provider_ != 0) ::CryptReleaseContext(provider_, 0);
  }
  CapiDesKey(const CapiDesKey&) = delete;
  CapiDesKey& operator=(const CapiDesKey&) = delete;

  // ECB over whole blocks, never final: the CryptoAPI adds no padding then.
  bool run(std::uint8_t* data, std::size_t size, bool encrypt) {
    if (key_ == 0) return false;
    return in_pieces(data, size, [this, encrypt](std::uint8_t* bytes, std::size_t n) {
      DWORD length = static_cast<DWORD>(n);
      const BOOL done = encrypt ? ::CryptEncrypt(key_, 0, FALSE, 0, bytes, &length, length)
                                : ::CryptDecrypt(key_, 0, FALSE, 0, bytes, &length);
      return done && length == n;
    });
  }

 private:
  HCRYPTPROV provider_ = 0;
  HCRYPTKEY key_ = 0;
};

// What an AES decryptor holds: its key object and the chaining value, which CNG updates in
// place after every call.
struct AesState {
  BCRYPT_KEY_HANDLE key = nullptr;
  UCHAR iv[k_aes_block_size] = {};
};

// A key object for `key` with the chaining value `iv`; null when CNG refuses.
AesState* make_aes_state(const std::uint8_t* key, const std::uint8_t* iv) {
  const BCRYPT_ALG_HANDLE provider = providers().aes_cbc;
  if (provider == nullptr) return nullptr;
  auto state = std::make_unique<AesState>();
  if (!succeeded(::BCryptGenerateSymmetricKey(provider, &state->key, nullptr, 0,
                                              const_cast<PUCHAR>(key), k_aes256_key_size, 0))) {
    return nullptr;
  }
  std::memcpy(state->iv, iv, k_aes_block_size);
  return state.release();
}

void destroy_aes_state(void* handle) {
  auto* state = static_cast<AesState*>(handle);
  if (state == nullptr) return;
  ::BCryptDestroyKey(state->key);
  delete state;
}

}  // namespace

Md5Digest md5(const void* data, std::size_t size) {
  return hash_buffer<16>(providers().md5, data, size);
}

Sha256Digest sha256(const void* data, std::size_t size) {
  return hash_buffer<32>(providers().sha256, data, size);
}

Sha256Hasher::Sha256Hasher() : handle_(create_hash(providers().sha256)) {}

Sha256Hasher::~Sha256Hasher() {
  if (handle_ != nullptr) ::BCryptDestroyHash(static_cast<BCRYPT_HASH_HANDLE>(handle_));
}

void Sha256Hasher::update(const void* data, std::size_t size) {
  if (handle_ == nullptr) return;
  if (!hash_data(static_cast<BCRYPT_HASH_HANDLE>(handle_), data, size)) {
    // A failed step leaves a hash of part of the input: give no digest at all instead.
    ::BCryptDestroyHash(static_cast<BCRYPT_HASH_HANDLE>(handle_));
    handle_ = nullptr;
  }
}

Sha256Digest Sha256Hasher::finish() {
  Sha256Digest digest{};
  if (handle_ == nullptr) return digest;
  if (!succeeded(::BCryptFinishHash(static_cast<BCRYPT_HASH_HANDLE>(handle_), digest.data(),
                                    static_cast<ULONG>(digest.size()), 0))) {
    digest.fill(0);
  }
  return digest;
}

bool des_ecb(std::uint8_t* data, std::size_t size, const DesKey& key, bool encrypt) {
  if (size % 8 != 0) return false;
  CapiDesKey cipher(key);
  return cipher.run(data, size, encrypt);
}

Aes256CbcDecryptor::Aes256CbcDecryptor(const std::uint8_t* key, const std::uint8_t* iv)
    : handle_(make_aes_state(key, iv)) {}

Aes256CbcDecryptor::~Aes256CbcDecryptor() {
  destroy_aes_state(handle_);
}

bool Aes256CbcDecryptor::decrypt(std::uint8_t* data, std::size_t size) {
  auto* state = static_cast<AesState*>(handle_);
  if (state == nullptr || size % k_aes_block_size != 0) return false;
  return in_pieces(data, size, [state](std::uint8_t* bytes, std::size_t n) {
    ULONG written = 0;
    return succeeded(::BCryptDecrypt(state->key, bytes, static_cast<ULONG>(n), nullptr, state->iv,
                                     k_aes_block_size, bytes, static_cast<ULONG>(n), &written,
                                     0)) &&
           written == n;
  });
}

Aes256CbcEncryptor::Aes256CbcEncryptor(const std::uint8_t* key, const std::uint8_t* iv)
    : handle_(make_aes_state(key, iv)) {}

Aes256CbcEncryptor::~Aes256CbcEncryptor() {
  destroy_aes_state(handle_);
}

bool Aes256CbcEncryptor::encrypt(std::uint8_t* data, std::size_t size) {
  auto* state = static_cast<AesState*>(handle_);
  if (state == nullptr || size % k_aes_block_size != 0) return false;
  return in_pieces(data, size, [state](std::uint8_t* bytes, std::size_t n) {
    ULONG written = 0;
    return succeeded(::BCryptEncrypt(state->key, bytes, static_cast<ULONG>(n), nullptr, state->iv,
                                     k_aes_block_size, bytes, static_cast<ULONG>(n), &written,
                                     0)) &&
           written == n;
  });
}

}  // namespace jev::common
