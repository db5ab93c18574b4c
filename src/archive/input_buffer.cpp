// Buffered packed input for the decoders (see input_buffer.h).
#include "archive/input_buffer.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace jev::archive {

// Keeps unread bytes between begin_ and end_ of one fixed allocation, refilled from the source
// only when a caller needs more than is there.
input_buffer::input_buffer(std::unique_ptr<InStream> source, std::size_t capacity,
                           std::size_t padding)
    : source_(std::move(source)),
      buffer_(capacity + padding),
      capacity_(capacity),
      padding_(padding) {}

// A request above the capacity gets at most the capacity, and a shorter result otherwise means the
// source has ended. A refill moves the unread bytes to the front, so pointers from data() must be
// fetched again.
std::size_t input_buffer::fill(std::size_t want) {
  if (end_ - begin_ >= want || ended_) return end_ - begin_;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  while (end_ < capacity_ && !ended_) {
    const std::size_t got = source_->read(buffer_.data() + end_, capacity_ - end_);
    if (got == 0) ended_ = true;
    end_ += std::min(got, capacity_ - end_);
  }
  // The zeros are written again after each refill, because the end has moved and old data may lie
  // behind it.
  std::memset(buffer_.data() + end_, 0, padding_);
  return end_ - begin_;
}

void input_buffer::read_exact(std::uint8_t* out, std::size_t count) {
  while (count > 0) {
    if (begin_ == end_ && fill(1) == 0) throw_truncated("packed stream");
    const std::size_t n = std::min(count, end_ - begin_);
    std::memcpy(out, buffer_.data() + begin_, n);
    begin_ += n;
    out += n;
    count -= n;
  }
}

std::uint8_t input_buffer::read_byte() {
  if (begin_ == end_ && fill(1) == 0) throw_truncated("packed stream");
  return buffer_[begin_++];
}

void throw_truncated(const char* coder) {
  throw DecodeError(ErrorKind::damaged, std::string(coder) + ": unexpected end of data");
}

void throw_damaged(const char* coder, const char* what) {
  throw DecodeError(ErrorKind::damaged, std::string(coder) + ": " + what);
}

}  // namespace jev::archive
