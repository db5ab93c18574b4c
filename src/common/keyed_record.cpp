// Reading and writing keyed records inside a byte buffer.
#include "common/keyed_record.h"

namespace jev::common {
namespace {

// Finds a record by plain byte search, then reads, replaces or appends its value. Reader and
// writer both go through find_record, so a write replaces exactly the bytes a read would return.
// The span's end doubles as the found flag, because it stays npos when either the opener or the
// closer is missing.
struct RecordSpan {
  std::size_t value_start = std::string_view::npos;
  std::size_t value_end = std::string_view::npos;
  bool found() const { return value_end != std::string_view::npos; }
};

RecordSpan find_record(std::string_view buffer, std::string_view key) {
  RecordSpan span;
  const std::string opener = std::string(key) + std::string(k_record_key_end);
  const std::size_t open = buffer.find(opener);
  if (open == std::string_view::npos) return span;
  span.value_start = open + opener.size();
  const std::string closer = std::string(key) + std::string(k_record_end);
  // For key "ab" and value "xy" the bytes are ab, 01, xy, ab, end, so value_start is 3 and
  // value_end 5.
  span.value_end = buffer.find(closer, span.value_start);
  return span;
}

}  // namespace

std::string get_record(std::string_view buffer, std::string_view key) {
  const RecordSpan span = find_record(buffer, key);
  if (!span.found()) return {};
  return std::string(buffer.substr(span.value_start, span.value_end - span.value_start));
}

void set_record(std::string& buffer, std::string_view key, std::string_view value) {
  const std::string_view stored = value.empty() ? k_empty_placeholder : value;
  const RecordSpan span = find_record(buffer, key);
  if (span.found()) {
    // Only the value bytes are exchanged; the framing and whatever follows the record keep their
    // order.
    buffer.replace(span.value_start, span.value_end - span.value_start, stored);
    return;
  }
  buffer.append(key);
  buffer.append(k_record_key_end);
  buffer.append(stored);
  buffer.append(key);
  buffer.append(k_record_end);
}

std::string placeholder_to_empty(std::string_view value) {
  if (value == k_empty_placeholder) return {};
  return std::string(value);
}

std::string get_record_value(std::string_view buffer, std::string_view key) {
  return placeholder_to_empty(get_record(buffer, key));
}

}  // namespace jev::common
