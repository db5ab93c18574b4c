// Walking the header's streams information: PackInfo for the packed streams' sizes, the folders
// with their coders and bind pairs, and the folders' CRCs.
#include "archive_header_walk.h"

#include <algorithm>
#include <cstring>

#include "common/aes_cbc.h"

namespace jev::tools::reseal {
namespace {

// Turns the raw header bytes into byte offsets that a caller can patch. read_streams_info drives
// one Cursor strictly forward: pack sizes first, then each folder through read_folder, then unpack
// sizes and CRCs. Only after that does it pair each AES coder with its packed stream, because the
// pairing needs all three lists. What the reader does not expect ends in a Malformed exception, so
// the offsets that come out have passed the checks on the way.
constexpr std::uint8_t k_aes_id[] = {0x06, 0xF1, 0x07, 0x01};

// Reads one folder: its coders, then the bind pairs, then the packed in-streams. In-streams are
// numbered across the whole folder, coder after coder, and folder.packed holds these numbers.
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
    // The id is compared before skip() has checked its length, so the bounds test must come first.
    // Without it memcmp could read past the header.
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
  // These checks keep the subtractions below from wrapping: total_out - 1 needs at least one
  // out-stream, and packed_count needs total_in >= total_out - 1.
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
  // A single packed stream has no index in the header and must be worked out. With two coders of
  // one in-stream and one out-stream each, there is one bind pair; if it feeds in-stream 1, packed
  // becomes {0}.
  if (packed_count > 1) {
    for (std::uint64_t i = 0; i < packed_count; ++i) folder.packed.push_back(c.number());
  } else {
    for (std::uint64_t i = 0; i < total_in; ++i) {
      if (bound[static_cast<std::size_t>(i)] == 0) folder.packed.push_back(i);
    }
  }
  return folder;
}

}  // namespace

// Lowest byte first: 10 02 read with size 2 gives 0x0210. at() throws std::out_of_range beyond the
// end.
std::uint64_t read_le(const Bytes& bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = 0; i < size; ++i) value |= std::uint64_t{bytes.at(at + i)} << (8 * i);
  return value;
}

void write_le(Bytes& bytes, std::size_t at, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

// `folders` must come in empty, since its size is taken below as the number of folders just read.
// On return the cursor stands after the end mark of the folders' part.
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
    // One flag per folder, highest bit first: folder 0 is bit 7 of the first byte, folder 9 is bit
    // 6 of the second.
    std::vector<bool> defined(folders.size(), all);
    if (!all) {
      std::uint8_t bits = 0;
      for (std::size_t f = 0; f < folders.size(); ++f) {
        if (f % 8 == 0) bits = c.byte();
        defined[f] = (bits >> (7 - f % 8)) & 1;
      }
    }
    for (std::size_t f = 0; f < folders.size(); ++f) {
      // A folder without a CRC takes no bytes here, so the cursor must stay put and crc_at stays
      // 0.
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
    // Packed streams lie back to back over all folders. With pack_pos 0 and sizes 96 and 48 they
    // start at 32 and 128, and the next one at 176.
    std::vector<std::uint64_t> at(folder.packed.size());
    for (std::size_t p = 0; p < folder.packed.size(); ++p) {
      if (stream + p >= pack_sizes.size()) throw Malformed("more packed streams than sizes");
      at[p] = offset;
      offset += pack_sizes[stream + p];
    }
    for (const Coder& coder : folder.coders) {
      if (coder.aes) {
        // The position in folder.packed, not the in-stream number, selects the pack size and
        // offset.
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
        // Both property bytes must be there before the second is read.
        if ((b0 & 0xC0) == 0 || coder.props_size < 2) throw Malformed("AES coder without IV");
        const std::uint8_t b1 = bytes[coder.props_at + 1];
        // Each size is a flag bit plus a nibble, so at most 16. For b0 = 0x53 and b1 = 0x07: 19
        // rounds, no salt, an IV of 1 + 7 = 8 bytes, and props_size must be 10.
        const std::size_t salt_size = ((b0 >> 7) & 1u) + (b1 >> 4);
        s.iv_size = ((b0 >> 6) & 1u) + (b1 & 0x0Fu);
        if (coder.props_size != 2 + salt_size + s.iv_size || s.iv_size == 0) {
          throw Malformed("bad AES properties");
        }
        s.salt.assign(bytes.begin() + static_cast<std::ptrdiff_t>(coder.props_at + 2),
                      bytes.begin() + static_cast<std::ptrdiff_t>(coder.props_at + 2 + salt_size));
        s.iv_at = coder.props_at + 2 + salt_size;
        // CBC works on whole blocks, and later code cuts the decrypted data down to plain_size, so
        // it may not exceed the packed size.
        if (s.pack_size % common::k_aes_block_size != 0 || s.plain_size > s.pack_size) {
          throw Malformed("bad AES stream size");
        }
        out.push_back(std::move(s));
      }
      // Advanced for every coder, AES or not, as both indexes count over the whole folder.
      in_index += coder.in_streams;
      out_index += coder.out_streams;
    }
    stream += folder.packed.size();
  }
}

}  // namespace jev::tools::reseal
