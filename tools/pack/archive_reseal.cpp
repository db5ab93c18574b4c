// Resealing: the header is walked as far as the coders of its folders (where the AES properties
// with their IVs stand) and the positions of the packed streams; every AES stream is decrypted
// under its old IV and encrypted under the new one, block by block, in place.
#include "archive_reseal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "common/aes_cbc.h"
#include "common/crc32.h"
#include "common/digest.h"
#include "host_path.h"

namespace jev::tools {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t k_start_header = 32;
constexpr std::uint8_t k_aes_id[] = {0x06, 0xF1, 0x07, 0x01};
constexpr unsigned k_no_hashing = 0x3F;
constexpr unsigned k_max_rounds = 24;
constexpr std::size_t k_block = 1 << 20;

struct Malformed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One AES coder: where its IV stands in the header buffer, and its stream.
struct AesStream {
  std::size_t iv_at = 0;  // offset of the IV inside the header bytes
  std::size_t iv_size = 0;
  unsigned rounds = 0;
  Bytes salt;
  std::uint64_t pack_at = 0;     // file offset of its packed stream
  std::uint64_t pack_size = 0;   // a multiple of 16
  std::uint64_t plain_size = 0;  // what the coder gives out; the rest of the last block is padding
};

struct Coder {
  bool aes = false;
  std::size_t props_at = 0, props_size = 0;
  std::uint64_t in_streams = 1, out_streams = 1;
};

struct Folder {
  std::vector<Coder> coders;
  std::vector<std::uint64_t> packed;  // the coder in-streams fed by packed streams, in order
  std::size_t crc_at = 0;             // offset of the folder's CRC in the header; 0: none
};

// A forward reader over header bytes.
class Cursor {
 public:
  Cursor(const Bytes& bytes, std::size_t at) : bytes_(bytes), at_(at) {}
  std::size_t at() const { return at_; }
  std::uint8_t byte() {
    if (at_ >= bytes_.size()) throw Malformed("header ends early");
    return bytes_[at_++];
  }
  void skip(std::uint64_t n) {
    if (n > bytes_.size() - at_) throw Malformed("header ends early");
    at_ += static_cast<std::size_t>(n);
  }
  // The format's variable-length number: leading one bits of the first byte count the bytes
  // that follow (little-endian), the rest of the first byte is the top.
  std::uint64_t number() {
    const std::uint8_t first = byte();
    std::uint64_t value = 0;
    int extra = 0;
    for (std::uint8_t mask = 0x80; extra < 8 && (first & mask); mask >>= 1) ++extra;
    for (int i = 0; i < extra; ++i) value |= std::uint64_t{byte()} << (8 * i);
    if (extra < 8) value |= std::uint64_t(first & ((0xFFu >> extra) >> 1)) << (8 * extra);
    return value;
  }
  void expect(std::uint8_t id, const char* what) {
    if (byte() != id) throw Malformed(what);
  }

 private:
  const Bytes& bytes_;
  std::size_t at_;
};

std::uint64_t read_le(const Bytes& bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = 0; i < size; ++i) value |= std::uint64_t{bytes.at(at + i)} << (8 * i);
  return value;
}

void write_le(Bytes& bytes, std::size_t at, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

Folder read_folder(Cursor& c, const Bytes& bytes) {
  Folder folder;
  const std::uint64_t count = c.number();
  if (count == 0 || count > 64) throw Malformed("bad coder count");
  std::uint64_t total_in = 0, total_out = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint8_t flags = c.byte();
    if (flags & 0x80) throw Malformed("alternative coders are not written by the archiver");
    const std::size_t id_size = flags & 0x0F;
    Coder coder;
    coder.aes = id_size == sizeof k_aes_id && c.at() + id_size <= bytes.size() &&
                std::memcmp(bytes.data() + c.at(), k_aes_id, sizeof k_aes_id) == 0;
    c.skip(id_size);
    if (flags & 0x10) {
      coder.in_streams = c.number();
      coder.out_streams = c.number();
    }
    if (flags & 0x20) {
      coder.props_size = static_cast<std::size_t>(c.number());
      coder.props_at = c.at();
      c.skip(coder.props_size);
    }
    total_in += coder.in_streams;
    total_out += coder.out_streams;
    folder.coders.push_back(coder);
  }
  if (total_out == 0 || total_in < total_out - 1 || total_in > 64) {
    throw Malformed("bad stream counts");
  }
  std::vector<std::uint8_t> bound(static_cast<std::size_t>(total_in), 0);
  for (std::uint64_t i = 0; i + 1 < total_out; ++i) {
    const std::uint64_t in = c.number();
    c.number();  // the out-stream it reads from
    if (in >= total_in) throw Malformed("bad bind pair");
    bound[static_cast<std::size_t>(in)] = 1;
  }
  // One packed stream is the in-stream no bind pair feeds; several are listed.
  const std::uint64_t packed_count = total_in - (total_out - 1);
  if (packed_count > 1) {
    for (std::uint64_t i = 0; i < packed_count; ++i) folder.packed.push_back(c.number());
  } else {
    for (std::uint64_t i = 0; i < total_in; ++i) {
      if (bound[static_cast<std::size_t>(i)] == 0) folder.packed.push_back(i);
    }
  }
  return folder;
}

// StreamsInfo as far as the folders' CRCs: an AesStream for every AES coder goes to `out`, the
// folders to `folders`.
void read_streams_info(Cursor& c, const Bytes& bytes, std::vector<AesStream>& out,
                       std::vector<Folder>& folders) {
  std::uint64_t pack_pos = 0;
  std::vector<std::uint64_t> pack_sizes;
  std::uint8_t id = c.byte();
  if (id == 0x06) {  // PackInfo
    pack_pos = c.number();
    pack_sizes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(c.number(), 1 << 20)));
    for (id = c.byte(); id != 0x00; id = c.byte()) {
      if (id == 0x09) {
        for (auto& size : pack_sizes) size = c.number();
      } else {
        c.skip(c.number());  // digests and the rest: a size follows the id
      }
    }
    id = c.byte();
  }
  if (id != 0x07) throw Malformed("no folders");
  c.expect(0x0B, "no folder list");
  const std::uint64_t count = c.number();
  if (count > (1u << 20)) throw Malformed("too many folders");
  if (c.byte() != 0) throw Malformed("external folders are not written by the archiver");
  for (std::uint64_t i = 0; i < count; ++i) folders.push_back(read_folder(c, bytes));
  c.expect(0x0C, "no unpack sizes");
  std::vector<std::vector<std::uint64_t>> unpack(folders.size());
  for (std::size_t f = 0; f < folders.size(); ++f) {
    for (const Coder& coder : folders[f].coders) {
      for (std::uint64_t o = 0; o < coder.out_streams; ++o) unpack[f].push_back(c.number());
    }
  }
  for (id = c.byte(); id != 0x00; id = c.byte()) {
    if (id != 0x0A) throw Malformed("unexpected property in the folders");
    const bool all = c.byte() != 0;
    std::vector<bool> defined(folders.size(), all);
    if (!all) {
      std::uint8_t bits = 0;
      for (std::size_t f = 0; f < folders.size(); ++f) {
        if (f % 8 == 0) bits = c.byte();
        defined[f] = (bits >> (7 - f % 8)) & 1;
      }
    }
    for (std::size_t f = 0; f < folders.size(); ++f) {
      if (!defined[f]) continue;
      folders[f].crc_at = c.at();
      c.skip(4);
    }
  }
  // Each AES coder is the first on its packed stream: the archiver encrypts what it stores.
  std::uint64_t offset = k_start_header + pack_pos;
  std::size_t stream = 0;
  for (std::size_t f = 0; f < folders.size(); ++f) {
    const Folder& folder = folders[f];
    std::uint64_t in_index = 0, out_index = 0;
    std::vector<std::uint64_t> at(folder.packed.size());
    for (std::size_t p = 0; p < folder.packed.size(); ++p) {
      if (stream + p >= pack_sizes.size()) throw Malformed("more packed streams than sizes");
      at[p] = offset;
      offset += pack_sizes[stream + p];
    }
    for (const Coder& coder : folder.coders) {
      if (coder.aes) {
        const auto p = std::find(folder.packed.begin(), folder.packed.end(), in_index);
        if (p == folder.packed.end()) throw Malformed("an AES coder inside a folder's chain");
        const std::size_t index = static_cast<std::size_t>(p - folder.packed.begin());
        AesStream s;
        s.pack_at = at[index];
        s.pack_size = pack_sizes[stream + index];
        s.plain_size = unpack[f].at(static_cast<std::size_t>(out_index));
        if (coder.props_size < 1) throw Malformed("AES coder without properties");
        const std::uint8_t b0 = bytes[coder.props_at];
        s.rounds = b0 & 0x3F;
        if ((b0 & 0xC0) == 0 || coder.props_size < 2) throw Malformed("AES coder without IV");
        const std::uint8_t b1 = bytes[coder.props_at + 1];
        const std::size_t salt_size = ((b0 >> 7) & 1u) + (b1 >> 4);
        s.iv_size = ((b0 >> 6) & 1u) + (b1 & 0x0Fu);
        if (coder.props_size != 2 + salt_size + s.iv_size || s.iv_size == 0) {
          throw Malformed("bad AES properties");
        }
        s.salt.assign(bytes.begin() + static_cast<std::ptrdiff_t>(coder.props_at + 2),
                      bytes.begin() + static_cast<std::ptrdiff_t>(coder.props_at + 2 + salt_size));
        s.iv_at = coder.props_at + 2 + salt_size;
        if (s.pack_size % common::k_aes_block_size != 0 || s.plain_size > s.pack_size) {
          throw Malformed("bad AES stream size");
        }
        out.push_back(std::move(s));
      }
      in_index += coder.in_streams;
      out_index += coder.out_streams;
    }
    stream += folder.packed.size();
  }
}

using Key = std::array<std::uint8_t, 32>;

// The 7z key: SHA-256 over (salt, password, 64-bit round counter) for 2^rounds rounds.
Key derive_key(unsigned rounds, const Bytes& salt, const Bytes& password) {
  Key key{};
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
  constexpr std::size_t k_batch = 1024;
  Bytes batch;
  batch.reserve(unit.size() * k_batch);
  common::Sha256Hasher hasher;
  const std::uint64_t total = std::uint64_t{1} << rounds;
  for (std::uint64_t done = 0; done < total;) {
    batch.clear();
    for (std::size_t k = 0; k < k_batch && done < total; ++k, ++done) {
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
  for (int b = 0; b < 4; ++b) input.push_back(static_cast<std::uint8_t>(index >> (8 * b)));
  const common::Sha256Digest digest = common::sha256(input.data(), input.size());
  std::array<std::uint8_t, 16> iv{};
  std::copy_n(digest.begin(), std::min(size, iv.size()), iv.begin());
  return iv;
}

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
    file.seekp(static_cast<std::streamoff>(s.pack_at + done));
    file.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    done += n;
  }
}

Bytes read_at(std::fstream& file, std::uint64_t at, std::uint64_t size) {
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

const Key& key_for(std::vector<std::pair<std::pair<unsigned, Bytes>, Key>>& keys,
                   const AesStream& s, const Bytes& password) {
  for (const auto& [params, key] : keys) {
    if (params.first == s.rounds && params.second == s.salt) return key;
  }
  keys.push_back({{s.rounds, s.salt}, derive_key(s.rounds, s.salt, password)});
  return keys.back().second;
}

void reseal(std::fstream& file, const Bytes& password) {
  Bytes start = read_at(file, 0, k_start_header);
  static const std::uint8_t k_signature[] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
  if (std::memcmp(start.data(), k_signature, sizeof k_signature) != 0) {
    throw Malformed("not a 7z archive");
  }
  const std::uint64_t next_at = k_start_header + read_le(start, 12, 8);
  Bytes next = read_at(file, next_at, read_le(start, 20, 8));
  std::vector<AesStream> outer;  // the encrypted header, when there is one
  std::vector<Folder> outer_folders;
  Bytes header;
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
  const auto old_header_iv = outer.empty() ? std::array<std::uint8_t, 16>{} : iv_of(next, outer[0]);
  if (header_key) {
    common::Aes256CbcDecryptor d(header_key->data(), old_header_iv.data());
    if (!d.decrypt(header.data(), header.size())) throw Malformed("AES failed");
    header.resize(static_cast<std::size_t>(outer[0].plain_size));
  }
  std::vector<AesStream> inner;
  std::vector<Folder> folders;
  Cursor c(header, 0);
  c.expect(0x01, "the header does not start as a header (wrong password?)");
  std::uint8_t id = c.byte();
  if (id == 0x02) {  // archive properties
    for (std::uint8_t type = c.byte(); type != 0; type = c.byte()) c.skip(c.number());
    id = c.byte();
  }
  if (id == 0x03) throw Malformed("additional streams are not written by the archiver");
  if (id == 0x04) read_streams_info(c, header, inner, folders);
  if (inner.empty() && outer.empty()) return;  // nothing encrypted
  // The seed: the key and everything the header says about the contents (names, sizes, times,
  // CRCs), the random IVs left out.
  const Key data_key = inner.empty() ? *header_key : key_for(keys, inner[0], password);
  Bytes seed_input = {'j', 'e', 'v', ' ', 'r', 'e', 's', 'e', 'a', 'l'};
  seed_input.insert(seed_input.end(), data_key.begin(), data_key.end());
  const Bytes plain = without_ivs(header, inner);
  seed_input.insert(seed_input.end(), plain.begin(), plain.end());
  const common::Sha256Digest seed = common::sha256(seed_input.data(), seed_input.size());
  std::uint32_t index = 0;
  for (const AesStream& s : inner) {
    const auto new_iv = derive_iv(seed, ++index, s.iv_size);
    recrypt_file_stream(file, key_for(keys, s, password), s, iv_of(header, s), new_iv);
    std::copy_n(new_iv.begin(), s.iv_size, header.begin() + static_cast<std::ptrdiff_t>(s.iv_at));
  }
  if (header_key) {
    if (outer_folders[0].crc_at != 0) {
      write_le(next, outer_folders[0].crc_at, common::crc32(header.data(), header.size()), 4);
    }
    header.resize(static_cast<std::size_t>(outer[0].pack_size), 0);
    const auto new_iv = derive_iv(seed, 0, outer[0].iv_size);
    std::copy_n(new_iv.begin(), outer[0].iv_size,
                next.begin() + static_cast<std::ptrdiff_t>(outer[0].iv_at));
    common::Aes256CbcEncryptor e(header_key->data(), iv_of(next, outer[0]).data());
    if (!e.encrypt(header.data(), header.size())) throw Malformed("AES failed");
    write_at(file, outer[0].pack_at, header);
  } else {
    next = header;
  }
  write_at(file, next_at, next);
  write_le(start, 28, common::crc32(next.data(), next.size()), 4);
  write_le(start, 8, common::crc32(start.data() + 12, 20), 4);
  write_at(file, 0, start);
}

}  // namespace

std::vector<std::uint8_t> password_utf16le(const std::string& utf8) {
  std::vector<std::uint8_t> out;
  const auto put = [&out](std::uint32_t unit) {
    out.push_back(static_cast<std::uint8_t>(unit));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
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
  std::fstream file(host_path(path), std::ios::binary | std::ios::in | std::ios::out);
  if (!file) {
    error = "cannot open " + path;
    return false;
  }
  try {
    reseal(file, password_utf16le(password));
  } catch (const Malformed& e) {
    error = path + ": cannot fix the archive's IVs: " + e.what();
    return false;
  }
  file.close();
  if (!file) error = "cannot write " + path;
  return static_cast<bool>(file);
}

}  // namespace jev::tools
