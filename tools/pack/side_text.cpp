// Side text files: byte order mark, UTF-8 validity and the first character without a GBK form.
#include "side_text.h"

#include <cstdint>

#include "common/codepage.h"

namespace jev::tools {
namespace {

constexpr std::string_view k_utf8_bom = "\xEF\xBB\xBF";

// The length of the well-formed UTF-8 sequence at `at` (no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0.
std::size_t sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return 0;
  std::uint32_t code = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + k) & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  if (overlong || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF) return 0;
  return length;
}

int line_at(std::string_view text, std::size_t at) {
  int line = 1;
  for (std::size_t i = 0; i < at; ++i) line += text[i] == '\n';
  return line;
}

}  // namespace

SideText decode_side_text(std::string_view bytes) {
  SideText out;
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    out.problem = "the file is UTF-16 text: save it as UTF-8";
    return out;
  }
  if (bytes.starts_with(k_utf8_bom)) bytes.remove_prefix(k_utf8_bom.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = sequence_length(bytes, at);
    if (length == 0) {
      out.problem = "the file is not UTF-8 text (line " + std::to_string(line_at(bytes, at)) +
                    " holds bytes that are not UTF-8; a file saved in GBK or another code page "
                    "must be saved as UTF-8)";
      return out;
    }
    at += length;
  }
  out.utf8 = std::string(bytes);
  return out;
}

std::string first_character_outside_gbk(std::string_view utf8, int& line) {
  line = 1;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t length = sequence_length(utf8, at);
    if (length == 0) return std::string(1, utf8[at]);
    const std::string_view character = utf8.substr(at, length);
    if (length > 1 && common::gbk_to_utf8(common::utf8_to_gbk(character)) != character) {
      return std::string(character);
    }
    line += character == "\n";
    at += length;
  }
  return {};
}

}  // namespace jev::tools
