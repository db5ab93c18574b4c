// Descriptor texts of plug-in calls: the conversion from message texts, the integer reading
// and the argument stores.
#include "ui/plugin_descriptor.h"

#include <limits>

#include "common/gbk_text.h"
#include "ui/plugin_texts.h"

namespace jev::ui {
namespace {

// GBK row A3 holds the full-width forms of ASCII 0x21..0x7E; A1 A1 is the full-width blank.
std::string reduce_full_width(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Steps by whole characters, so the second byte of one character is never taken for the first
    // byte of the next.
    const std::size_t length = common::char_length_at(text, i);
    if (length == 2) {
      const auto trail = static_cast<unsigned char>(text[i + 1]);
      if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
        // The two rows lie 0x80 apart: the full-width digit A3 B5 becomes 0x35, which is '5'.
        out.push_back(static_cast<char>(trail - 0x80));
      } else if (lead == 0xA1 && trail == 0xA1) {
        out.push_back(' ');
      } else {
        out.append(text.substr(i, 2));
      }
    } else {
      out.push_back(static_cast<char>(lead));
    }
    i += length;
  }
  return out;
}

std::uintptr_t keep_text(config::State& stores, std::string_view value) {
  if (value.empty()) return 0;
  // The address of this copy goes to foreign code, and later arguments add to the same store. Its
  // container must therefore not move existing elements when it grows, or addresses given out
  // earlier would dangle.
  stores.plugin_text_store.emplace_back(value);
  return reinterpret_cast<std::uintptr_t>(stores.plugin_text_store.back().c_str());
}

std::uintptr_t keep_bytes(config::State& stores, std::string_view value) {
  if (value.empty()) return 0;
  // Zero bytes inside the value are kept, since the view carries its length. The plug-in receives
  // only the address, not that length.
  stores.plugin_byte_store.emplace_back(value);
  return reinterpret_cast<std::uintptr_t>(stores.plugin_byte_store.back().data());
}

std::uintptr_t argument_of(std::string_view record, config::State& stores) {
  const auto fields = split_bytes(record, k_descriptor_field_mark);
  // Field 0, the label, is not read. A missing field becomes an empty view, so a short record
  // gives argument 0 instead of reading past the end.
  const std::string_view type = fields.size() > 1 ? fields[1] : std::string_view();
  const std::string_view value = fields.size() > 2 ? fields[2] : std::string_view();
  if (type == k_type_integer) {
    const std::int32_t number = read_plugin_integer(value);
    stores.plugin_integer_store.push_back(number);
    // Sign-extended: a 32-bit parameter reads the same number, a pointer-sized one too.
    return static_cast<std::uintptr_t>(static_cast<std::intptr_t>(number));
  }
  if (type == k_type_text) return keep_text(stores, value);
  if (type == k_type_bytes) return keep_bytes(stores, value);
  return 0;
}

}  // namespace

// The items are views into `data`, so the bytes behind it must outlive them. Splitting "a,,b," at
// a comma gives "a", an empty item and "b".
std::vector<std::string_view> split_bytes(std::string_view data, std::string_view separator) {
  std::vector<std::string_view> items;
  if (data.empty()) return items;
  if (separator.empty()) return {data};
  std::size_t start = 0;
  while (true) {
    const std::size_t at = data.find(separator, start);
    if (at == std::string_view::npos) {
      if (start < data.size()) items.push_back(data.substr(start));
      return items;
    }
    items.push_back(data.substr(start, at - start));
    start = at + separator.size();
  }
}

std::string to_descriptor(std::string_view message_text) {
  // Short breaks must become CR LF first, because the last step turns each CR LF into a record
  // mark. Both marks contain the text they replace, so converting a text twice would double them.
  std::string text = common::replace_all(message_text, k_short_line_break, "\r\n");
  text = common::replace_all(text, k_fullwidth_comma, k_descriptor_field_mark);
  return common::replace_all(text, "\r\n", k_descriptor_record_mark);
}

std::int32_t read_plugin_integer(std::string_view text) {
  const std::string plain = reduce_full_width(text);
  std::size_t i = 0;
  while (i < plain.size() && (plain[i] == ' ' || plain[i] == '\t')) ++i;
  bool negative = false;
  if (i < plain.size() && (plain[i] == '+' || plain[i] == '-')) negative = plain[i++] == '-';
  constexpr std::int64_t k_limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t value = 0;
  for (; i < plain.size() && plain[i] >= '0' && plain[i] <= '9'; ++i) {
    // Clamping at every digit keeps the 64-bit value from overflowing however long the number is.
    // The limit is 2147483648, the magnitude of the lowest 32-bit integer, so "-99999999999" ends
    // exactly at -2147483648.
    value = std::min<std::int64_t>(value * 10 + (plain[i] - '0'), k_limit);
  }
  if (negative) value = -value;
  // Only a positive number can still be one too high here: "99999999999" stands at 2147483648 and
  // becomes 2147483647.
  if (value > std::numeric_limits<std::int32_t>::max()) {
    value = std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(value);
}

PluginArguments parse_descriptor(std::string_view descriptor, config::State& stores) {
  PluginArguments arguments{};
  const auto records = split_bytes(descriptor, k_descriptor_record_mark);
  // An empty record between two marks still takes its position and gives 0, so later arguments do
  // not move up.
  for (std::size_t k = 0; k < records.size() && k < k_plugin_argument_count; ++k) {
    arguments[k] = argument_of(records[k], stores);
  }
  return arguments;
}

}  // namespace jev::ui
