// Parameter descriptors of plug-in calls. The internal form is records separated by
// "\r\nDLL标记$", each "label$参数，type$参数，value"; record k becomes argument k of the call.
// Message texts ("label，type，value" lines) turn into that form with to_descriptor.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/state.h"

namespace jev::ui {

inline constexpr std::size_t k_plugin_argument_count = 15;
using PluginArguments = std::array<std::uintptr_t, k_plugin_argument_count>;

// The internal form of a message text: every "……" becomes CR LF, every "，" becomes "$参数，",
// and every CR LF becomes "\r\nDLL标记$", in this order.
std::string to_descriptor(std::string_view message_text);

// A decimal integer as plug-in files and descriptors write it: full-width characters are first
// reduced to their single-byte forms; leading blanks and one sign are allowed; reading stops at
// the first other character; no digits gives 0. Values beyond 32 bits are clamped.
std::int32_t read_plugin_integer(std::string_view text);

// The 15 arguments of a descriptor. 整数型: the integer (also kept in the integer store);
// 文本型: the address of a zero-terminated copy in the text store, 0 for an empty value;
// 字节集: the address of a copy in the byte store, 0 for an empty value; any other type, and
// positions without a record, 0. Records after the 15th are ignored.
PluginArguments parse_descriptor(std::string_view descriptor, config::State& stores);

// Splits bytes at `separator` byte by byte (plug-in files hold binary images): an empty item
// between two separators counts, an empty remainder after the last one does not, empty input
// gives no item.
std::vector<std::string_view> split_bytes(std::string_view data, std::string_view separator);

}  // namespace jev::ui
