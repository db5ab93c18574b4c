// Fuzz target of the decoders: the input picks a method, its property bytes, the unpacked
// size and the packed stream(s); every decoder must either produce its bytes or throw
// DecodeError, never crash, hang or allocate without bound.
//
// Layout: method index (1 byte), unpacked size (2 bytes, little-endian), property count (1
// byte), properties, then the packed data (BCJ2: four parts split at sizes taken from the
// first 6 bytes of the data). AES key derivations and PPMd models are kept small.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "archive/coder.h"

namespace {

using jev::archive::InStream;

class memory_stream : public InStream {
 public:
  memory_stream(const std::uint8_t* data, std::size_t size) : data_(data, data + size) {}
  std::size_t read(std::uint8_t* out, std::size_t count) override {
    const std::size_t n = std::min(count, data_.size() - pos_);
    if (n > 0) std::memcpy(out, data_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::vector<std::uint8_t> data_;
  std::size_t pos_ = 0;
};

const std::vector<std::uint8_t> k_bzip2{0x04, 0x02, 0x02};
const std::vector<std::uint8_t> k_ppmd{0x03, 0x04, 0x01};

const std::vector<std::uint8_t>* method_of(std::uint8_t index) {
  namespace m = jev::archive::method;
  static const std::vector<std::uint8_t>* const methods[] = {
      &m::copy, &m::lzma,  &m::lzma2,   &m::bcj_x86, &m::bcj2, &m::delta, &m::arm,
      &m::armt, &m::arm64, &m::deflate, &m::aes256,  &k_bzip2, &k_ppmd,
  };
  return methods[index % (sizeof methods / sizeof methods[0])];
}

std::vector<std::unique_ptr<InStream>> split_inputs(bool bcj2, const std::uint8_t* data,
                                                    std::size_t size) {
  std::vector<std::unique_ptr<InStream>> inputs;
  if (!bcj2) {
    inputs.push_back(std::make_unique<memory_stream>(data, size));
    return inputs;
  }
  std::size_t sizes[3] = {0, 0, 0};
  for (std::size_t& s : sizes) {
    if (size < 2) break;
    s = (std::size_t{data[0]} | (std::size_t{data[1]} << 8));
    data += 2;
    size -= 2;
  }
  for (std::size_t s : sizes) {
    const std::size_t n = std::min(s, size);
    inputs.push_back(std::make_unique<memory_stream>(data, n));
    data += n;
    size -= n;
  }
  inputs.push_back(std::make_unique<memory_stream>(data, size));
  return inputs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  jev::archive::CoderSpec spec;
  spec.method_id = *method_of(data[0]);
  const std::uint64_t unpack_size = (std::uint64_t{data[1]} | (std::uint64_t{data[2]} << 8)) * 16;
  const std::size_t props_size = std::min<std::size_t>(data[3], size - 4);
  spec.properties.assign(data + 4, data + 4 + props_size);
  data += 4 + props_size;
  size -= 4 + props_size;
  // Keep the key derivation cheap: at most 2^12 rounds.
  if (spec.method_id == jev::archive::method::aes256 && !spec.properties.empty() &&
      (spec.properties[0] & 0x3F) > 12 && (spec.properties[0] & 0x3F) != 0x3F) {
    return 0;
  }
  // Keep PPMd models small: at most 16 MiB.
  if (spec.method_id == k_ppmd && spec.properties.size() >= 5 && spec.properties[4] != 0) {
    return 0;
  }
  const bool bcj2 = spec.method_id == jev::archive::method::bcj2;
  spec.num_in_streams = bcj2 ? 4 : 1;
  jev::archive::DecodeContext context;
  context.password_given = true;
  context.password_utf16le = {'p', 0, 'w', 0};
  try {
    auto decoder =
        jev::archive::make_decoder(spec, split_inputs(bcj2, data, size), unpack_size, context);
    std::uint8_t out[4096];
    std::uint64_t total = 0;
    while (std::size_t got = decoder->read(out, sizeof out)) {
      total += got;
      if (total > unpack_size) __builtin_trap();  // never more than asked for
    }
    if (total != unpack_size) __builtin_trap();  // a short stream must be an error
  } catch (const jev::archive::DecodeError&) {
  }
  return 0;
}
