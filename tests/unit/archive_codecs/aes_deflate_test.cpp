// AES-256 with the 7z key derivation (against a reference derivation of the test and against
// an archive made by 7zz), and Deflate against zlib.
#include <gcrypt.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "unit/archive_codecs/codec_test_support.h"

namespace jev::archive::test {
namespace {

// Widens each byte with a zero high byte, which is correct for ASCII only: "pw" becomes 70 00 77
// 00.
bytes utf16le(const std::string& ascii) {
  bytes out;
  for (char c : ascii) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(0);
  }
  return out;
}

// The flag is set apart from the bytes, so a context can tell a given password from none at all. A
// default context stands for the latter in the missing-password case.
DecodeContext with_password(const std::string& password) {
  DecodeContext context;
  context.password_utf16le = utf16le(password);
  context.password_given = true;
  return context;
}

// The derivation written the slow, obvious way: one hash update per round.
bytes reference_key(const bytes& salt, const bytes& password, unsigned power) {
  gcry_md_hd_t md;
  gcry_md_open(&md, GCRY_MD_SHA256, 0);
  // A power of 10 means 1024 rounds. The salt, the password and the round number all go into one
  // running hash.
  for (std::uint64_t round = 0; round < (std::uint64_t{1} << power); ++round) {
    gcry_md_write(md, salt.data(), salt.size());
    gcry_md_write(md, password.data(), password.size());
    std::uint8_t counter[8];
    // The counter is little-endian and always eight bytes long: round 258 is hashed as 02 01
    // followed by six zeros.
    for (int b = 0; b < 8; ++b) counter[b] = static_cast<std::uint8_t>(round >> (8 * b));
    gcry_md_write(md, counter, 8);
  }
  const std::uint8_t* digest = gcry_md_read(md, GCRY_MD_SHA256);
  // The digest memory belongs to the hash handle, so the key is copied out before the handle is
  // closed.
  bytes key(digest, digest + 32);
  gcry_md_close(md);
  return key;
}

bytes encrypt(const bytes& key, const bytes& iv, bytes data) {
  // CBC works on whole 16-byte blocks, so the tail is zero-filled: 100003 bytes become 100016.
  // Tests pass the unpadded size to the decoder, which has to drop the filling.
  data.resize((data.size() + 15) / 16 * 16, 0);
  gcry_cipher_hd_t h;
  gcry_cipher_open(&h, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_CBC, 0);
  gcry_cipher_setkey(h, key.data(), 32);
  gcry_cipher_setiv(h, iv.data(), 16);
  // A null input with length 0 tells libgcrypt to encrypt the buffer in place.
  gcry_cipher_encrypt(h, data.data(), data.size(), nullptr, 0);
  gcry_cipher_close(h);
  return data;
}

TEST(Aes, DecryptsWithTheDerivedKey) {
  const bytes salt = {1, 2, 3, 4};
  bytes iv(16, 0);
  // Only the first eight IV bytes are non-zero and only those are stored in the properties, so the
  // decoder has to fill the other eight with zeros to match this IV.
  for (int i = 0; i < 8; ++i) iv[i] = static_cast<std::uint8_t>(0xA0 + i);
  const bytes plain = text_like(100003, 1);
  const bytes packed = encrypt(reference_key(salt, utf16le("secret"), 10), iv, plain);
  // power 10, salt 4 bytes (1 + 3), IV 8 bytes (1 + 7)
  bytes props = {0xC0 | 10, 0x37};
  // The salt comes before the IV; the two size nibbles in the second property byte follow the same
  // order.
  for (std::uint8_t b : salt) props.push_back(b);
  for (int i = 0; i < 8; ++i) props.push_back(iv[i]);
  // Reads of 1000 bytes are no multiple of 16, so they end in the middle of a block and the
  // decoder must carry the rest over.
  EXPECT_EQ(decode(method::aes256, props, packed, plain.size(), 1000, with_password("secret")),
            plain);
  // A try block is used because the error kind matters, and EXPECT_THROW checks only the type.
  try {
    decode(method::aes256, props, packed, plain.size(), 1 << 16, with_password("wrong"));
    FAIL() << "no error";
  } catch (const DecodeError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::wrong_password);
  }
}

TEST(Aes, UnhashedKeyAndMissingPassword) {
  // 0x3F: the key is salt and password side by side, zero-filled.
  bytes key = utf16le("pw");
  // "pw" fills four bytes of the key and the remaining 28 stay zero.
  key.resize(32, 0);
  const bytes plain = random_bytes(64, 2);
  // 64 bytes are already whole blocks, so nothing is padded. The single property byte carries
  // neither salt nor IV, hence the all-zero IV.
  const bytes packed = encrypt(key, bytes(16, 0), plain);
  EXPECT_EQ(decode(method::aes256, {0x3F}, packed, plain.size(), 1 << 16, with_password("pw")),
            plain);
  try {
    // With the default context no password was given, which must be reported with the same kind as
    // a wrong one.
    decode(method::aes256, {0x3F}, packed, plain.size());
    FAIL() << "no error";
  } catch (const DecodeError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::wrong_password);
  }
}

TEST(Aes, MalformedInput) {
  const DecodeContext pw = with_password("x");
  // Three malformed shapes: no properties at all, a size byte announcing 16 bytes each of salt and
  // IV with none following, and 20 packed bytes, which are not whole blocks.
  EXPECT_THROW(decode(method::aes256, {}, bytes(16), 16, 1 << 16, pw), DecodeError);
  EXPECT_THROW(decode(method::aes256, {0xC0, 0xFF}, bytes(16), 16, 1 << 16, pw), DecodeError);
  EXPECT_THROW(decode(method::aes256, {0x3F}, bytes(20), 30, 1 << 16, pw), DecodeError);
  try {
    // Power 30 would mean 2^30 hash rounds. The decoder must refuse it as unsupported, a different
    // kind from damaged data.
    decode(method::aes256, {30}, bytes(16), 16, 1 << 16, pw);
    FAIL() << "no error";
  } catch (const DecodeError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::unsupported);
  }
}

// Finds the AES coder's properties and the packed data in an archive with a plain header and
// one stored, encrypted file: the packed stream starts right after the 32-byte start header.
TEST(Aes, DecryptsWhat7zzEncrypted) {
  if (std::system("7zz > /dev/null 2>&1") != 0) FAIL() << "7zz is not installed";
  const auto dir = std::filesystem::temp_directory_path() / "jev_aes_7zz_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const bytes plain = text_like(5000, 3);
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before 7zz reads it.
  std::ofstream(dir / "a.txt", std::ios::binary)
      .write(reinterpret_cast<const char*>(plain.data()),
             static_cast<std::streamsize>(plain.size()));
  const std::string cmd = "cd '" + dir.string() +
                          "' && 7zz a -t7z -m0=Copy -mhc=off -mhe=off -p'Pass 1' a.7z a.txt"
                          " > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir / "a.7z", std::ios::binary);
  const bytes archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const bytes id = {0x06, 0xF1, 0x07, 0x01};
  // With the header left uncompressed, the coder's method id can be found by a plain byte search.
  // The byte after the id is the length of the properties, and the properties follow it.
  auto at = std::search(archive.begin() + 32, archive.end(), id.begin(), id.end());
  ASSERT_NE(at, archive.end());
  const std::size_t props_size = *(at + 4);
  const bytes props(at + 5, at + 5 + static_cast<std::ptrdiff_t>(props_size));
  // The Copy method leaves the size unchanged, so only AES padding is added: 5000 bytes are packed
  // as 5008.
  const std::size_t packed_size = (plain.size() + 15) / 16 * 16;
  const bytes packed(archive.begin() + 32,
                     archive.begin() + 32 + static_cast<std::ptrdiff_t>(packed_size));
  EXPECT_EQ(decode(method::aes256, props, packed, plain.size(), 1 << 16, with_password("Pass 1")),
            plain);
  std::filesystem::remove_all(dir);
}

bytes raw_deflate(const bytes& input) {
  z_stream z{};
  // Negative window bits make zlib write bare Deflate data, without its own header and checksum.
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives room for the worst case, so the single Z_FINISH call below can reach the
  // end of the stream.
  bytes out(deflateBound(&z, input.size()));
  z.next_in = const_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(Deflate, InflatesRawStreams) {
  // Empty input still yields a non-empty stream, since Deflate needs a final block.
  for (const bytes& input : {text_like(300000, 1), random_bytes(70000, 2), bytes{}}) {
    const bytes packed = raw_deflate(input);
    EXPECT_EQ(decode(method::deflate, {}, packed, input.size(), 999), input);
  }
}

TEST(Deflate, DamagedStreamsAreErrors) {
  const bytes input = text_like(50000, 4);
  const bytes packed = raw_deflate(input);
  // The stream is intact here, but one byte more is asked for than it holds. The next check cuts
  // off the stream's last 20 bytes.
  EXPECT_THROW(decode(method::deflate, {}, packed, input.size() + 1), DecodeError);
  EXPECT_THROW(decode(method::deflate, {}, bytes(packed.begin(), packed.end() - 20), input.size()),
               DecodeError);
  // The low three bits of 0xFF announce a final block of type 3, which Deflate reserves.
  EXPECT_THROW(decode(method::deflate, {}, bytes{0xFF, 0xFF, 0xFF}, 10), DecodeError);
}

}  // namespace
}  // namespace jev::archive::test
