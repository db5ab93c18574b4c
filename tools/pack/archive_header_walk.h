// The part of a 7z header that resealing needs: the folders' coders, where the AES properties
// with their IVs stand in the header bytes, and where each AES coder's packed stream lies in
// the file. Everything else of the header is skipped over unread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace jev::tools::reseal {

using Bytes = std::vector<std::uint8_t>;

// The start header's size: pack positions count from its end.
inline constexpr std::size_t k_start_header = 32;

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

std::uint64_t read_le(const Bytes& bytes, std::size_t at, int size);
void write_le(Bytes& bytes, std::size_t at, std::uint64_t value, int size);

// StreamsInfo as far as the folders' CRCs: an AesStream for every AES coder goes to `out`, the
// folders to `folders`. Throws Malformed for what the archiver does not write.
void read_streams_info(Cursor& c, const Bytes& bytes, std::vector<AesStream>& out,
                       std::vector<Folder>& folders);

}  // namespace jev::tools::reseal
