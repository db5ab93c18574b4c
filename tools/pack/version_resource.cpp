// VS_VERSIONINFO writing.
//
// Every block (little-endian): u16 length of the block with its children, u16 value length
// (in UTF-16 units for text values, in bytes otherwise), u16 type (1 text, 0 binary), the key
// in UTF-16 with its terminating zero, padding to four bytes, the value, padding to four
// bytes, then the child blocks, each starting on four bytes. The root's value is
// VS_FIXEDFILEINFO (13 u32: signature 0xFEEF04BD, structure version, file version high/low,
// product version high/low, flags mask, flags, OS, file type, subtype, date high/low).
#include "version_resource.h"

#include <charconv>
#include <vector>

#include "pe_layout.h"

namespace jev::tools {

namespace {

std::u16string utf16(std::string_view utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    std::uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k) {
      code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += 1 + extra;
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

void pad4(std::string& out) {
  out.resize((out.size() + 3) / 4 * 4, '\0');
}

void append_utf16z(std::string& out, const std::u16string& text) {
  for (char16_t unit : text) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  out.append(2, '\0');
}

// One block: `value` as stored, `value_length` as the header counts it.
std::string block(std::string_view key, bool text, const std::string& value,
                  std::size_t value_length, const std::vector<std::string>& children) {
  std::string out(6, '\0');
  store_le16(out, 2, static_cast<std::uint32_t>(value_length));
  store_le16(out, 4, text ? 1 : 0);
  append_utf16z(out, utf16(key));
  pad4(out);
  out += value;
  for (const std::string& child : children) {
    pad4(out);
    out += child;
  }
  store_le16(out, 0, static_cast<std::uint32_t>(out.size()));
  return out;
}

std::string string_block(std::string_view key, const std::string& value) {
  std::string stored;
  const std::u16string units = utf16(value);
  append_utf16z(stored, units);
  return block(key, true, stored, units.size() + 1, {});
}

std::string fixed_file_info(const std::array<std::uint16_t, 4>& v) {
  std::string out(52, '\0');
  store_le32(out, 0, 0xFEEF04BD);
  store_le32(out, 4, 0x00010000);
  for (std::size_t at : {8u, 16u}) {  // file version, product version
    store_le32(out, at, std::uint32_t{v[0]} << 16 | v[1]);
    store_le32(out, at + 4, std::uint32_t{v[2]} << 16 | v[3]);
  }
  store_le32(out, 24, 0x3F);        // flags mask
  store_le32(out, 32, 0x00040004);  // VOS_NT_WINDOWS32
  store_le32(out, 36, 1);           // VFT_APP
  return out;
}

}  // namespace

std::optional<std::array<std::uint16_t, 4>> numeric_version(std::string_view text) {
  std::array<std::uint16_t, 4> parts{};
  std::size_t count = 0;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (count < 4) {
    unsigned value = 0;
    auto [next, ec] = std::from_chars(at, end, value);
    if (ec != std::errc() || next == at || value > 0xFFFF) return std::nullopt;
    parts[count++] = static_cast<std::uint16_t>(value);
    at = next;
    if (at == end) return parts;
    if (*at != '.') return std::nullopt;
    ++at;
  }
  return std::nullopt;
}

std::string version_resource(const VersionTexts& texts) {
  const std::pair<std::string_view, const std::string*> fields[] = {
      {"CompanyName", &texts.publisher},    {"FileDescription", &texts.description},
      {"FileVersion", &texts.version},      {"LegalCopyright", &texts.copyright},
      {"ProductName", &texts.product_name}, {"ProductVersion", &texts.version}};
  std::vector<std::string> strings;
  for (const auto& [key, value] : fields) {
    if (!value->empty()) strings.push_back(string_block(key, *value));
  }
  char table_key[9];
  std::snprintf(table_key, sizeof table_key, "%04x%04x", k_version_language, k_version_code_page);
  const std::string table = block(table_key, true, {}, 0, strings);
  std::string translation(4, '\0');
  store_le16(translation, 0, k_version_language);
  store_le16(translation, 2, k_version_code_page);
  const std::string var = block("Translation", false, translation, 4, {});
  const std::vector<std::string> children = {block("StringFileInfo", true, {}, 0, {table}),
                                             block("VarFileInfo", true, {}, 0, {var})};
  const std::array<std::uint16_t, 4> numbers =
      numeric_version(texts.version).value_or(std::array<std::uint16_t, 4>{});
  return block("VS_VERSION_INFO", false, fixed_file_info(numbers), 52, children);
}

}  // namespace jev::tools
