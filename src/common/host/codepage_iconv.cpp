// Code page 936 conversion on Linux, through iconv. Invalid input is replaced rather than
// refused, as the Windows conversion calls do.
#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <cstdint>

#include "common/codepage.h"

namespace jev::common {
namespace {

// How many input bytes to skip after an invalid sequence, and what to write in its place.
struct Recovery {
  std::size_t (*skip)(const char* in, std::size_t left);
  std::string_view replacement;
};

std::size_t skip_one(const char*, std::size_t) {
  return 1;
}

std::size_t skip_utf16_unit(const char* in, std::size_t left) {
  if (left < 4) return left < 2 ? left : 2;
  const auto unit = static_cast<std::uint16_t>(static_cast<unsigned char>(in[0]) |
                                               (static_cast<unsigned char>(in[1]) << 8));
  return (unit >= 0xD800 && unit <= 0xDBFF) ? 4 : 2;
}

// One conversion direction, opened on first use and kept for the thread's life: opening one
// loads the character set modules again each time, which costs more than converting a name.
class Converter {
 public:
  Converter(const char* from, const char* to) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

std::string convert(const Converter& converter, std::string_view input, const Recovery& recovery) {
  if (!converter.valid()) return {};
  iconv_t cd = converter.get();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // the initial shift state
  std::string out;
  char buffer[4096];
  char* in = const_cast<char*>(input.data());
  std::size_t in_left = input.size();
  while (in_left > 0) {
    char* dst = buffer;
    std::size_t dst_left = sizeof(buffer);
    const std::size_t rc = iconv(cd, &in, &in_left, &dst, &dst_left);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ or EINVAL (cut off at the end): replace and go on after the bad bytes.
    const std::size_t skip = std::min(recovery.skip(in, in_left), in_left);
    in += skip;
    in_left -= skip;
    out.append(recovery.replacement);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

constexpr std::string_view k_utf16le_replacement("\xFD\xFF", 2);  // U+FFFD
constexpr std::string_view k_utf8_replacement = "\xEF\xBF\xBD";   // U+FFFD

}  // namespace

std::u16string gbk_to_utf16(std::string_view gbk) {
  thread_local const Converter gbk_utf16("CP936", "UTF-16LE");
  const std::string bytes = convert(gbk_utf16, gbk, {skip_one, k_utf16le_replacement});
  std::u16string out(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return out;
}

std::string utf16_to_gbk(std::u16string_view utf16) {
  std::string bytes;
  bytes.reserve(utf16.size() * 2);
  for (const char16_t unit : utf16) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  thread_local const Converter utf16_gbk("UTF-16LE", "CP936");
  return convert(utf16_gbk, bytes, {skip_utf16_unit, "?"});
}

std::string gbk_to_utf8(std::string_view gbk) {
  thread_local const Converter gbk_utf8("CP936", "UTF-8");
  return convert(gbk_utf8, gbk, {skip_one, k_utf8_replacement});
}

std::string utf8_to_gbk(std::string_view utf8) {
  thread_local const Converter utf8_gbk("UTF-8", "CP936");
  return convert(utf8_gbk, utf8, {skip_one, "?"});
}

}  // namespace jev::common
