// The in-place filter frame (see filter_stream.h).
#include "archive/filter_stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/input_buffer.h"

namespace jev::archive {
namespace {

// Runs a converter in place over a 64 KiB buffer and hands out the result through read(). The
// buffer holds two stretches: [begin_, ready_) is converted and may leave, [ready_, end_) waits
// for more input. When the first is used up, refill() moves the waiting bytes to the front, tops
// the buffer up and converts again, until unpack_size bytes have been taken from the input.
constexpr std::size_t k_block = std::size_t{1} << 16;

class filter_stream final : public InStream {
 public:
  filter_stream(std::unique_ptr<InStream> input, std::unique_ptr<filter_converter> converter,
                std::uint64_t unpack_size, const char* name)
      : input_(std::move(input)),
        converter_(std::move(converter)),
        buffer_(k_block),
        to_read_(unpack_size),
        name_(name) {}

  std::size_t read(std::uint8_t* out, std::size_t count) override {
    std::size_t done = 0;
    while (done < count) {
      if (ready_ > begin_) {
        const std::size_t n = std::min(count - done, ready_ - begin_);
        std::memcpy(out + done, buffer_.data() + begin_, n);
        begin_ += n;
        done += n;
      } else if (begin_ == end_ && to_read_ == 0) {
        break;
      } else {
        refill();
      }
    }
    return done;
  }

 private:
  void refill() {
    // If 65532 of 65536 bytes were final, the last 4 move to offset 0 and the converter sees them
    // again with up to 65532 new bytes behind them.
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    while (end_ < buffer_.size() && to_read_ > 0) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size() - end_, to_read_));
      const std::size_t got = input_->read(buffer_.data() + end_, want);
      if (got == 0) throw_truncated(name_);
      end_ += got;
      to_read_ -= got;
    }
    ready_ = converter_->convert(buffer_.data(), end_);
    // Nothing will follow the tail now, so it counts as final; otherwise read() would call
    // refill() without end.
    if (to_read_ == 0) ready_ = end_;
  }

  std::unique_ptr<InStream> input_;
  std::unique_ptr<filter_converter> converter_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t to_read_;
  const char* name_;
  std::size_t begin_ = 0;  // next byte to hand out
  std::size_t ready_ = 0;  // end of the converted bytes
  std::size_t end_ = 0;    // end of the buffered bytes
};

}  // namespace

std::unique_ptr<InStream> make_filter_stream(std::unique_ptr<InStream> input,
                                             std::unique_ptr<filter_converter> converter,
                                             std::uint64_t unpack_size, const char* name) {
  return std::make_unique<filter_stream>(std::move(input), std::move(converter), unpack_size, name);
}

}  // namespace jev::archive
