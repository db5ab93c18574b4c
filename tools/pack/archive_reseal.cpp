// Resealing: the header is walked as far as the coders of its folders (archive_header_walk.h);
// every AES stream is decrypted under its old IV and encrypted under the new one, block by
// block, in place, and the header is rewritten with the new IVs and CRCs.
#include "archive_reseal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "archive_header_walk.h"
#include "common/aes_cbc.h"
#include "common/crc32.h"
#include "common/digest.h"
#include "host_path.h"

namespace jev::tools {
namespace {

using namespace reseal;

// Replaces the IVs of an encrypted 7z archive without moving or resizing anything in it.
// reseal_archive opens the file and hands it to reseal_in_place, which finds the streams, derives
// a seed from the key and the header, and runs each stream through recrypt. The order is fixed
// from the inside out: content streams first, then the header holding their new IVs, then the
// checksums that cover that header, and the start header last. Keys are derived once per pair of
// rounds and salt and kept in a list for the run.
constexpr unsigned k_no_hashing = 0x3F;
constexpr unsigned k_max_rounds = 24;
constexpr std::size_t k_block = 1 << 20;

using Key = std::array<std::uint8_t, 32>;

// The 7z key: SHA-256 over (salt, password, 64-bit round counter) for 2^rounds rounds.
Key derive_key(unsigned rounds, const Bytes& salt, const Bytes& password) {
  Key key{};
  // This value must be tested before the limit below, which it exceeds. Salt and password are then
  // used directly as the key, cut or zero-filled to 32 bytes.
  if (rounds == k_no_hashing) {
    Bytes joined = salt;
    joined.insert(joined.end(), password.begin(), password.end());
    std::copy_n(joined.begin(), std::min(joined.size(), key.size()), key.begin());
    return key;
  }
  if (rounds > k_max_rounds) throw Malformed("too many key derivation rounds");
  Bytes unit = salt;
  unit.insert(unit.end(), password.begin(), password.end());
  const std::size_t counter_at = unit.size();
  unit.resize(unit.size() + 8);
  // Units are gathered so that the hasher gets long runs instead of many tiny updates; the digest
  // is the same. With rounds = 19 there are 524288 units in 512 batches; with rounds = 3 one batch
  // of 8.
  constexpr std::size_t k_batch = 1024;
  Bytes batch;
  batch.reserve(unit.size() * k_batch);
  common::Sha256Hasher hasher;
  const std::uint64_t total = std::uint64_t{1} << rounds;
  for (std::uint64_t done = 0; done < total;) {
    batch.clear();
    for (std::size_t k = 0; k < k_batch && done < total; ++k, ++done) {
      // Only the counter changes from unit to unit, little-endian and starting at 0.
      for (int b = 0; b < 8; ++b) unit[counter_at + b] = static_cast<std::uint8_t>(done >> (8 * b));
      batch.insert(batch.end(), unit.begin(), unit.end());
    }
    hasher.update(batch.data(), batch.size());
  }
  const common::Sha256Digest digest = hasher.finish();
  std::copy(digest.begin(), digest.end(), key.begin());
  return key;
}

// New IV number `index` from the seed: `size` bytes (what the properties hold), zero-padded to
// a block as the cipher takes it.
std::array<std::uint8_t, 16> derive_iv(const common::Sha256Digest& seed, std::uint32_t index,
                                       std::size_t size) {
  Bytes input(seed.begin(), seed.end());
  // The index keeps the IVs of one archive apart: 0 is for the encrypted header, 1 and up for the
  // content streams.
  for (int b = 0; b < 4; ++b) input.push_back(static_cast<std::uint8_t>(index >> (8 * b)));
  const common::Sha256Digest digest = common::sha256(input.data(), input.size());
  std::array<std::uint8_t, 16> iv{};
  std::copy_n(digest.begin(), std::min(size, iv.size()), iv.begin());
  return iv;
}

// s.iv_at counts from the start of the buffer that the stream was read from, so `bytes` must be
// that buffer: `next` for the header's own stream, `header` for the contents. The size is at most
// 16, as the walk ensures.
std::array<std::uint8_t, 16> iv_of(const Bytes& bytes, const AesStream& s) {
  std::array<std::uint8_t, 16> iv{};  // zero-padded to a block
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(s.iv_at), s.iv_size, iv.begin());
  return iv;
}

// Decrypts `data` (one whole stream, or its successive blocks) under the old chain and
// encrypts it under the new, zeroing the padding beyond `plain_left` bytes.
bool recrypt(common::Aes256CbcDecryptor& old_chain, common::Aes256CbcEncryptor& new_chain,
             std::uint8_t* data, std::size_t size, std::uint64_t& plain_left) {
  if (!old_chain.decrypt(data, size)) return false;
  // For a 32-byte stream with 20 plain bytes, 20 are kept and 12 zeroed. The new ciphertext then
  // does not depend on what the old padding held. plain_left runs on across calls, so a later
  // chunk knows how much is still content.
  const std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(plain_left, size));
  std::fill(data + keep, data + size, std::uint8_t{0});
  plain_left -= keep;
  return new_chain.encrypt(data, size);
}

// Re-encrypts one stream of the file in place.
void recrypt_file_stream(std::fstream& file, const Key& key, const AesStream& s,
                         const std::array<std::uint8_t, 16>& old_iv,
                         const std::array<std::uint8_t, 16>& new_iv) {
  common::Aes256CbcDecryptor old_chain(key.data(), old_iv.data());
  common::Aes256CbcEncryptor new_chain(key.data(), new_iv.data());
  if (!old_chain.ok() || !new_chain.ok()) throw Malformed("the AES cipher is not available");
  // The buffer size is a multiple of 16 and so is pack_size, so each chunk holds whole AES blocks.
  // Both chains live outside the loop because CBC carries on from one chunk to the next.
  Bytes block(k_block);
  std::uint64_t plain_left = s.plain_size;
  for (std::uint64_t done = 0; done < s.pack_size;) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(k_block, s.pack_size - done));
    file.seekg(static_cast<std::streamoff>(s.pack_at + done));
    if (!file.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(n))) {
      throw Malformed("a packed stream ends early");
    }
    if (!recrypt(old_chain, new_chain, block.data(), n, plain_left)) throw Malformed("AES failed");
    // Reading moved the file position, so it is set back to overwrite the same chunk. A seek is
    // also required between reading and writing on one fstream.
    file.seekp(static_cast<std::streamoff>(s.pack_at + done));
    file.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    done += n;
  }
}

Bytes read_at(std::fstream& file, std::uint64_t at, std::uint64_t size) {
  // Checked before the buffer is allocated, since the size comes from the file.
  if (size > (std::uint64_t{1} << 31)) throw Malformed("header too large");
  Bytes bytes(static_cast<std::size_t>(size));
  file.seekg(static_cast<std::streamoff>(at));
  if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    throw Malformed("archive ends early");
  }
  return bytes;
}

void write_at(std::fstream& file, std::uint64_t at, const Bytes& bytes) {
  file.seekp(static_cast<std::streamoff>(at));
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The IVs of `streams` inside `bytes` set to zero, for the seed.
Bytes without_ivs(Bytes bytes, const std::vector<AesStream>& streams) {
  for (const AesStream& s : streams) {
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(s.iv_at), s.iv_size, 0);
  }
  return bytes;
}

// Derivation is slow, so streams with the same rounds and salt share one key. The reference points
// into the vector and may dangle after the next call that adds a key; callers copy it or use it at
// once.
const Key& key_for(std::vector<std::pair<std::pair<unsigned, Bytes>, Key>>& keys,
                   const AesStream& s, const Bytes& password) {
  for (const auto& [params, key] : keys) {
    if (params.first == s.rounds && params.second == s.salt) return key;
  }
  keys.push_back({{s.rounds, s.salt}, derive_key(s.rounds, s.salt, password)});
  return keys.back().second;
}

void reseal_in_place(std::fstream& file, const Bytes& password) {
  Bytes start = read_at(file, 0, k_start_header);
  static const std::uint8_t k_signature[] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
  if (std::memcmp(start.data(), k_signature, sizeof k_signature) != 0) {
    throw Malformed("not a 7z archive");
  }
  // The start header gives the header's offset at byte 12, counted from byte 32 of the file, and
  // its size at byte 20.
  const std::uint64_t next_at = k_start_header + read_le(start, 12, 8);
  Bytes next = read_at(file, next_at, read_le(start, 20, 8));
  std::vector<AesStream> outer;  // the encrypted header, when there is one
  std::vector<Folder> outer_folders;
  Bytes header;
  // 0x17 marks a header that is itself kept in a packed stream; `next` then only describes that
  // stream. Otherwise `next` is the header itself.
  if (!next.empty() && next[0] == 0x17) {
    Cursor c(next, 1);
    read_streams_info(c, next, outer, outer_folders);
    // A header compressed but not encrypted: without a password nothing can be encrypted.
    if (outer.empty() && password.empty()) return;
    if (outer.size() != 1 || outer_folders.size() != 1 || outer_folders[0].coders.size() != 1) {
      // A compressed header would hold the IVs of the contents inside its compressed bytes.
      throw Malformed("the header is compressed (the archiver needs -mhc=off)");
    }
    header = read_at(file, outer[0].pack_at, outer[0].pack_size);
  } else {
    header = next;
  }
  std::vector<std::pair<std::pair<unsigned, Bytes>, Key>> keys;
  std::optional<Key> header_key;
  if (!outer.empty()) header_key = key_for(keys, outer[0], password);
  // Taken now because the new IV later overwrites these bytes in `next`.
  const auto old_header_iv = outer.empty() ? std::array<std::uint8_t, 16>{} : iv_of(next, outer[0]);
  if (header_key) {
    common::Aes256CbcDecryptor d(header_key->data(), old_header_iv.data());
    if (!d.decrypt(header.data(), header.size())) throw Malformed("AES failed");
    // Cuts off the block padding, so that parsing, seed and CRC see only the real header.
    header.resize(static_cast<std::size_t>(outer[0].plain_size));
  }
  std::vector<AesStream> inner;
  std::vector<Folder> folders;
  Cursor c(header, 0);
  c.expect(0x01, "the header does not start as a header (wrong password?)");
  std::uint8_t id = c.byte();
  if (id == 0x02) {  // archive properties
    // Each property is a type, a size and that many bytes; type 0 ends the list.
    for (std::uint8_t type = c.byte(); type != 0; type = c.byte()) c.skip(c.number());
    id = c.byte();
  }
  if (id == 0x03) throw Malformed("additional streams are not written by the archiver");
  if (id == 0x04) read_streams_info(c, header, inner, folders);
  // Nothing has been written up to here, so the file is unchanged.
  if (inner.empty() && outer.empty()) return;  // nothing encrypted
  // The seed: the key and everything the header says about the contents (names, sizes, times,
  // CRCs), the random IVs left out.
  const Key data_key = inner.empty() ? *header_key : key_for(keys, inner[0], password);
  static constexpr std::string_view k_label = "jev reseal";
  const Bytes plain = without_ivs(header, inner);
  // Laid out by hand: GCC 12 takes inserts into a fresh vector here for overflows.
  Bytes seed_input(k_label.size() + data_key.size() + plain.size());
  std::memcpy(seed_input.data(), k_label.data(), k_label.size());
  std::memcpy(seed_input.data() + k_label.size(), data_key.data(), data_key.size());
  if (!plain.empty()) {
    std::memcpy(seed_input.data() + k_label.size() + data_key.size(), plain.data(), plain.size());
  }
  const common::Sha256Digest seed = common::sha256(seed_input.data(), seed_input.size());
  std::uint32_t index = 0;
  for (const AesStream& s : inner) {
    const auto new_iv = derive_iv(seed, ++index, s.iv_size);
    // The old IV must be read from `header` before the next line puts the new one in its place.
    // The plain content does not change, so the folders' CRCs of it still hold.
    recrypt_file_stream(file, key_for(keys, s, password), s, iv_of(header, s), new_iv);
    std::copy_n(new_iv.begin(), s.iv_size, header.begin() + static_cast<std::ptrdiff_t>(s.iv_at));
  }
  if (header_key) {
    // The CRC covers the plain header with its new IVs and without padding, so it is taken after
    // the loop and before the resize.
    if (outer_folders[0].crc_at != 0) {
      write_le(next, outer_folders[0].crc_at, common::crc32(header.data(), header.size()), 4);
    }
    // Filled with zeros back to the packed size, so the encrypted header fits exactly where the
    // old one stood.
    header.resize(static_cast<std::size_t>(outer[0].pack_size), 0);
    const auto new_iv = derive_iv(seed, 0, outer[0].iv_size);
    std::copy_n(new_iv.begin(), outer[0].iv_size,
                next.begin() + static_cast<std::ptrdiff_t>(outer[0].iv_at));
    // iv_of reads the new IV back from `next`, which is why it was copied there first.
    common::Aes256CbcEncryptor e(header_key->data(), iv_of(next, outer[0]).data());
    if (!e.encrypt(header.data(), header.size())) throw Malformed("AES failed");
    write_at(file, outer[0].pack_at, header);
  } else {
    next = header;
  }
  write_at(file, next_at, next);
  // Two nested checksums: the one at byte 28 covers `next`, and the one at byte 8 covers bytes 12
  // to 31, which include the first. Swapping these lines would leave the second out of date.
  write_le(start, 28, common::crc32(next.data(), next.size()), 4);
  write_le(start, 8, common::crc32(start.data() + 12, 20), 4);
  write_at(file, 0, start);
}

}  // namespace

// Code points from 0x10000 up become a surrogate pair. F0 9F 98 80 decodes to 0x1F600; less
// 0x10000 that is 0xF600, which gives the units D83D and DE00, stored as 3D D8 00 DE.
std::vector<std::uint8_t> password_utf16le(const std::string& utf8) {
  std::vector<std::uint8_t> out;
  const auto put = [&out](std::uint32_t unit) {
    out.push_back(static_cast<std::uint8_t>(unit));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    // The mask drops the length bits of the lead byte: for C3 A9, 0x3F >> 1 leaves 3, and (3 << 6)
    // | 0x29 is 0xE9.
    std::uint32_t cp = extra == 0 ? b : b & (0x3Fu >> extra);
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    }
    i += static_cast<std::size_t>(extra) + 1;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

bool reseal_archive(const std::string& path, const std::string& password, std::string& error) {
  // Opening for both input and output neither creates nor empties the file.
  std::fstream file(host_path(path), std::ios::binary | std::ios::in | std::ios::out);
  if (!file) {
    error = "cannot open " + path;
    return false;
  }
  try {
    reseal_in_place(file, password_utf16le(password));
  } catch (const Malformed& e) {
    error = path + ": cannot fix the archive's IVs: " + e.what();
    return false;
  }
  file.close();
  // The writes are not tested one by one. A failed one leaves the stream in its error state, and
  // close() flushes what is still buffered, so the test has to come after it.
  if (!file) error = "cannot write " + path;
  return static_cast<bool>(file);
}

}  // namespace jev::tools
