// The Copy coder: the packed bytes are the unpacked bytes.
#include <algorithm>

#include "archive/decoders.h"
#include "archive/input_buffer.h"

namespace jev::archive {
namespace {

// Passes bytes from the input straight into the caller's buffer, stopping at the unpacked size.
// remaining_ carries the count across reads; once it is 0, read returns 0, the end of the stream.
class copy_stream final : public InStream {
 public:
  copy_stream(std::unique_ptr<InStream> input, std::uint64_t unpack_size)
      : input_(std::move(input)), remaining_(unpack_size) {}

  std::size_t read(std::uint8_t* out, std::size_t count) override {
    std::size_t done = 0;
    while (done < count && remaining_ > 0) {
      // With count 100, done 60 and remaining_ 25 this asks for 25, not 40.
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(count - done, remaining_));
      const std::size_t got = input_->read(out + done, want);
      // A short read just loops again; only 0 means the input ended early.
      if (got == 0) throw_truncated("Copy");
      done += got;
      remaining_ -= got;
    }
    return done;
  }

 private:
  std::unique_ptr<InStream> input_;
  std::uint64_t remaining_;
};

}  // namespace

std::unique_ptr<InStream> make_copy_decoder(std::unique_ptr<InStream> input,
                                            std::uint64_t unpack_size) {
  return std::make_unique<copy_stream>(std::move(input), unpack_size);
}

}  // namespace jev::archive
