// The part of a text between two delimiters or two positions.
#include "common/text_between.h"

#include "common/gbk_text.h"

namespace jev::common {
namespace {

// Begin of the result as a 0-based index, or nullopt when `left` is not found.
std::optional<std::int64_t> result_begin(std::string_view text, std::string_view left,
                                         std::optional<std::int64_t> start,
                                         std::int64_t left_offset) {
  if (start) return *start;
  if (left.empty()) return 0;
  const std::size_t pos = find_text(text, left);
  if (pos == k_not_found) return std::nullopt;
  return static_cast<std::int64_t>(pos + left.size()) + left_offset;
}

// End of the result as a 0-based exclusive index, or nullopt when `right` is not found after
// `begin`.
std::optional<std::int64_t> result_end(std::string_view text, std::string_view right,
                                       std::optional<std::int64_t> end, std::int64_t begin,
                                       std::int64_t right_offset) {
  if (end) return *end;
  if (right.empty()) return static_cast<std::int64_t>(text.size());
  const std::size_t pos = find_text(text, right, static_cast<std::size_t>(begin));
  if (pos == k_not_found) return std::nullopt;
  return static_cast<std::int64_t>(pos) + right_offset;
}

}  // namespace

std::string text_between(std::string_view text, std::string_view left, std::string_view right,
                         std::optional<std::int64_t> start, std::optional<std::int64_t> end,
                         std::int64_t left_offset, std::int64_t right_offset) {
  const auto size = static_cast<std::int64_t>(text.size());
  const std::optional<std::int64_t> begin = result_begin(text, left, start, left_offset);
  if (!begin || *begin < 0 || *begin >= size) return {};
  const std::optional<std::int64_t> stop = result_end(text, right, end, *begin, right_offset);
  if (!stop || *stop <= *begin || *stop > size) return {};
  return std::string(
      text.substr(static_cast<std::size_t>(*begin), static_cast<std::size_t>(*stop - *begin)));
}

}  // namespace jev::common
