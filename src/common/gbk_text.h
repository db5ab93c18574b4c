// Searching and replacing in GBK texts (code page 936). A byte 0x81-0xFE starts a double-byte
// character and takes the next byte as its trail, so a pattern is only ever matched at a
// character boundary, never across the middle of a double-byte character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace jev::common {

inline constexpr std::size_t k_not_found = std::string_view::npos;

// True for bytes that start a double-byte GBK character.
constexpr bool is_lead_byte(unsigned char byte) {
  return byte >= 0x81 && byte <= 0xFE;
}

// Byte length of the character starting at `pos` (1 or 2; 1 for a lead byte at the very end).
std::size_t char_length_at(std::string_view text, std::size_t pos);

// Position of the first occurrence of `pattern` at or after `from` that starts on a character
// boundary; `from` must itself be a boundary. An empty pattern is found at `from` when
// from <= size. k_not_found when absent.
std::size_t find_text(std::string_view text, std::string_view pattern, std::size_t from = 0);

// Replaces every non-overlapping occurrence of `from` (found as find_text finds it, left to
// right) by `to`. An empty `from` leaves the text unchanged.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// Plain byte search and replacement for binary buffers, where no character rule applies.
std::string replace_all_bytes(std::string_view data, std::string_view from, std::string_view to);

// Longest prefix of `text` of at most `max_bytes` bytes that does not end inside a double-byte
// character.
std::string_view cut_at_char_boundary(std::string_view text, std::size_t max_bytes);

// ASCII letters folded to lower case, double-byte characters left exactly as they are.
std::string ascii_lower(std::string_view text);

// Case-insensitive equality for ASCII letters only; everything else compares byte by byte.
bool equals_ascii_nocase(std::string_view a, std::string_view b);

}  // namespace jev::common
