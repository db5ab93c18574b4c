// text_between: the part of a text between a left and a right delimiter or between positions.
// Searches are case-sensitive and character-aware (GBK); positions count bytes from 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jev::common {

// Start of the result: when `left` is not empty and `start` is not given, just after the first
// occurrence of `left`, moved on by `left_offset` (no `left`: empty result). When `start` is
// given, after the first `start` characters; with neither, at the first character.
// End of the result: when `right` is not empty and `end` is not given, just before the first
// occurrence of `right` in the remaining text, moved on by `right_offset` (not found: empty
// result). When `end` is given, at absolute position `end`; with neither, the end of the text.
// A start or a length outside the text gives the empty text.
std::string text_between(std::string_view text, std::string_view left = {},
                         std::string_view right = {}, std::optional<std::int64_t> start = {},
                         std::optional<std::int64_t> end = {}, std::int64_t left_offset = 0,
                         std::int64_t right_offset = 0);

}  // namespace jev::common
