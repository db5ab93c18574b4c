// The PPMd coder of a 7z folder (variant H with the 7z range coder): five property bytes, the
// model order and its memory size, then one range-coded stream of `unpack_size` symbols. The
// model's memory is checked against the largest window of this build before it is allocated.
#include <algorithm>
#include <cstdio>

#include "archive/decoders.h"
#include "archive/input_buffer.h"
#include "archive/lzma_decoder.h"
#include "archive/ppmd_model.h"

namespace jev::archive {
namespace {

constexpr std::size_t k_input_size = std::size_t{1} << 16;
constexpr std::size_t k_margin = 2 * ppmd::k_max_symbol_input;  // zeroed bytes after the input
constexpr const char* k_name = "PPMd";

struct ppmd_properties {
  unsigned order;
  std::uint32_t memory;
};

[[noreturn]] void refuse(const char* format, unsigned first, unsigned second = 0,
                         unsigned third = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, first, second, third);
  throw DecodeError(ErrorKind::unsupported, text);
}

ppmd_properties parse_properties(const byte_vector& props) {
  if (props.size() < 5) throw_damaged(k_name, "invalid properties");
  const ppmd_properties result{props[0], std::uint32_t{props[1]} | (std::uint32_t{props[2]} << 8) |
                                             (std::uint32_t{props[3]} << 16) |
                                             (std::uint32_t{props[4]} << 24)};
  if (result.order < ppmd::k_min_order || result.order > ppmd::k_max_order) {
    refuse("PPMd model order %u (2 to 64 are decoded)", result.order);
  }
  if (result.memory < ppmd::k_min_memory || result.memory > ppmd::k_max_memory) {
    refuse("PPMd model size of %u bytes", result.memory);
  }
  return result;
}

std::unique_ptr<ppmd::model> make_model(const ppmd_properties& props) {
  const unsigned mib = props.memory >> 20;
  const auto limit = static_cast<unsigned>(max_lzma_window() >> 20);
  if (props.memory > max_lzma_window()) {
    refuse("PPMd model of %u MiB is too large: this %u-bit program decodes with at most %u MiB",
           mib, static_cast<unsigned>(sizeof(void*) * 8), limit);
  }
  auto model = std::make_unique<ppmd::model>(props.order, props.memory);
  if (!model->allocated()) refuse("not enough memory for the PPMd model of %u MiB", mib);
  return model;
}

class ppmd_stream final : public InStream {
 public:
  ppmd_stream(std::unique_ptr<InStream> input, const ppmd_properties& props,
              std::uint64_t unpack_size)
      : input_(std::move(input), k_input_size, k_margin),
        model_(make_model(props)),
        remaining_(unpack_size) {}

  std::size_t read(std::uint8_t* out, std::size_t count) override {
    if (failed_) throw_damaged(k_name, "stream used after an error");
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, remaining_));
    std::size_t done = 0;
    try {
      if (count > 0 && !started_) start();
      while (done < count) done += decode_some(out + done, count - done);
    } catch (...) {
      failed_ = true;
      throw;
    }
    remaining_ -= done;
    return done;
  }

 private:
  void start() {
    if (input_.fill(5) < 5) throw_truncated(k_name);
    if (!rc_.init(input_.data())) throw_damaged(k_name, "invalid stream start");
    input_.skip(5);
    started_ = true;
  }

  // Decodes from the buffered input: up to k_max_symbol_input bytes before its end while the
  // source goes on (no symbol reads further), up to its very end once the source has ended
  // (a symbol that reads into the zeroed margin then finds the input truncated).
  std::size_t decode_some(std::uint8_t* out, std::size_t count) {
    const std::size_t avail = input_.fill(k_margin);
    const std::uint8_t* data = input_.data();
    const std::uint8_t* limit =
        input_.source_ended() ? data + avail + 1 : data + avail - ppmd::k_max_symbol_input;
    rc_.in = data;
    int status = 0;
    const std::size_t done = model_->decode(out, count, rc_, limit, status);
    const auto used = static_cast<std::size_t>(rc_.in - data);
    if (used > avail) throw_truncated(k_name);
    input_.skip(used);
    if (status == ppmd::model::k_end_mark) {
      throw_damaged(k_name, "stream ends before its unpacked size");
    }
    if (status == ppmd::model::k_data_error) throw_damaged(k_name, "invalid data");
    return done;
  }

  input_buffer input_;
  std::unique_ptr<ppmd::model> model_;
  ppmd::range_state rc_{};
  std::uint64_t remaining_;
  bool started_ = false;
  bool failed_ = false;
};

}  // namespace

std::uint64_t ppmd_model_size(const byte_vector& props) {
  return parse_properties(props).memory + sizeof(ppmd::model);
}

std::unique_ptr<InStream> make_ppmd_decoder(std::unique_ptr<InStream> input,
                                            const byte_vector& props, std::uint64_t unpack_size) {
  return std::make_unique<ppmd_stream>(std::move(input), parse_properties(props), unpack_size);
}

}  // namespace jev::archive
