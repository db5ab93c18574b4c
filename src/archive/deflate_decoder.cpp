// The Deflate coder: a raw deflate stream (no zlib header) inflated by zlib.
#include <zlib.h>

#include <algorithm>

#include "archive/decoders.h"
#include "archive/input_buffer.h"

namespace jev::archive {
namespace {

// Inflates raw deflate data through zlib, from a buffered input directly into the caller's memory.
// z_ keeps the decompression state between reads, and remaining_ caps the total output at the
// unpacked size.
constexpr std::size_t k_input = std::size_t{1} << 16;
constexpr const char* k_name = "Deflate";

class deflate_stream final : public InStream {
 public:
  deflate_stream(std::unique_ptr<InStream> input, std::uint64_t unpack_size)
      : input_(std::move(input), k_input, 0), remaining_(unpack_size) {
    // Negative window bits select raw deflate; 15 allows the full 32 KiB window.
    if (inflateInit2(&z_, -15) != Z_OK) throw_damaged(k_name, "inflate could not be set up");
  }
  ~deflate_stream() override { inflateEnd(&z_); }
  // A copy would share zlib's internal state, and inflateEnd would free it twice.
  deflate_stream(const deflate_stream&) = delete;
  deflate_stream& operator=(const deflate_stream&) = delete;

  std::size_t read(std::uint8_t* out, std::size_t count) override {
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, remaining_));
    std::size_t done = 0;
    while (done < count) {
      if (ended_) throw_damaged(k_name, "stream ends before its unpacked size");
      const std::size_t avail = input_.fill(1);
      z_.next_in = const_cast<Bytef*>(input_.data());
      z_.avail_in = static_cast<uInt>(avail);
      z_.next_out = out + done;
      // zlib counts in uInt, so a larger request is served in rounds of at most 1 GiB.
      z_.avail_out = static_cast<uInt>(std::min<std::size_t>(count - done, 1u << 30));
      const int ret = inflate(&z_, Z_NO_FLUSH);
      // inflate lowers avail_in by what it used: 1000 offered and 200 left skips 800.
      input_.skip(avail - z_.avail_in);
      const std::size_t produced = static_cast<std::size_t>(z_.next_out - (out + done));
      done += produced;
      if (ret == Z_STREAM_END) {
        ended_ = true;
      } else if (ret == Z_BUF_ERROR && avail == 0) {
        // inflate is called even without input, since it may still hold output; no progress then
        // means truncated data.
        throw_truncated(k_name);
      } else if (ret != Z_OK && ret != Z_BUF_ERROR) {
        throw_damaged(k_name, "invalid compressed data");
      }
    }
    remaining_ -= done;
    return done;
  }

 private:
  input_buffer input_;
  z_stream z_{};
  std::uint64_t remaining_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<InStream> make_deflate_decoder(std::unique_ptr<InStream> input,
                                               std::uint64_t unpack_size) {
  return std::make_unique<deflate_stream>(std::move(input), unpack_size);
}

}  // namespace jev::archive
