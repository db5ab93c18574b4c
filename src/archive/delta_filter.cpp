// The Delta filter: each byte was stored as its difference to the byte `distance` places
// before it (distance 1..256, property byte + 1).
#include "archive/decoders.h"
#include "archive/filter_stream.h"
#include "archive/input_buffer.h"

namespace jev::archive {
namespace {

class delta_converter final : public filter_converter {
 public:
  explicit delta_converter(unsigned distance) : distance_(distance) {}
  std::size_t convert(std::uint8_t* data, std::size_t size) override {
    // history_ holds the last 256 output bytes, indexed by position modulo 256.
    std::uint8_t pos = pos_;
    const std::uint8_t back = static_cast<std::uint8_t>(distance_);
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint8_t value =
          static_cast<std::uint8_t>(data[i] + history_[static_cast<std::uint8_t>(pos - back)]);
      history_[pos++] = value;
      data[i] = value;
    }
    pos_ = pos;
    return size;
  }

 private:
  unsigned distance_;
  std::uint8_t pos_ = 0;
  std::uint8_t history_[256] = {};
};

}  // namespace

std::unique_ptr<InStream> make_delta_decoder(std::unique_ptr<InStream> input,
                                             const byte_vector& props, std::uint64_t unpack_size) {
  if (props.size() != 1) throw_damaged("Delta", "invalid properties");
  return make_filter_stream(std::move(input), std::make_unique<delta_converter>(props[0] + 1u),
                            unpack_size, "Delta");
}

}  // namespace jev::archive
