// Keyed records: the framing used by several configuration and data files. A record is
//   key bytes, 0x01, value bytes, key bytes, "end"
// and records may follow any other content. An empty value is stored as the placeholder
// 01 02 03, which readers turn back into empty where the data asks for it.
#pragma once

#include <string>
#include <string_view>

namespace jev::common {

inline constexpr std::string_view k_empty_placeholder = "\x01\x02\x03";
inline constexpr std::string_view k_record_key_end = "\x01";
inline constexpr std::string_view k_record_end = "end";

// The bytes between the first occurrence of key + 0x01 and the next occurrence of key + "end"
// after it; empty when either is missing. Byte search: records live in binary buffers.
std::string get_record(std::string_view buffer, std::string_view key);

// Replaces the value of the record that get_record finds, or appends a new record at the end
// of `buffer` when there is none. An empty `value` is stored as the empty placeholder.
void set_record(std::string& buffer, std::string_view key, std::string_view value);

// The value with the empty placeholder turned into the empty text.
std::string placeholder_to_empty(std::string_view value);

// get_record followed by placeholder_to_empty.
std::string get_record_value(std::string_view buffer, std::string_view key);

}  // namespace jev::common
