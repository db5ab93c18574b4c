// Character-aware search and replacement over GBK byte strings.
#include "common/gbk_text.h"

namespace jev::common {

std::size_t char_length_at(std::string_view text, std::size_t pos) {
  // The trail byte's value is not checked. A lead byte at the very end counts as 1, so a walk by
  // these lengths never steps past the end.
  if (pos + 1 < text.size() && is_lead_byte(static_cast<unsigned char>(text[pos]))) return 2;
  return 1;
}

std::size_t find_text(std::string_view text, std::string_view pattern, std::size_t from) {
  if (from > text.size()) return k_not_found;
  // `boundary` walks the character boundaries; a byte match is only accepted where the walk
  // lands on it. Both move forward only, so the search stays linear.
  std::size_t boundary = from;
  std::size_t candidate = text.find(pattern, from);
  while (candidate != k_not_found) {
    while (boundary < candidate) boundary += char_length_at(text, boundary);
    if (boundary == candidate) return candidate;
    // The hit began on a trail byte, and the walk has already passed it. In 81 5C 5C a search for
    // 5C hits offset 1 first, the walk goes from 0 to 2, and the search resumed there finds offset
    // 2.
    candidate = text.find(pattern, boundary);
  }
  return k_not_found;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  // An empty pattern would match at `done` forever without moving it.
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t done = 0;
  for (std::size_t pos = find_text(text, from); pos != k_not_found;
       pos = find_text(text, from, done)) {
    out.append(text.substr(done, pos - done));
    out.append(to);
    // Continues behind the match in the source, so inserted text is never searched again. This is
    // a character boundary as long as `from` consists of whole characters.
    done = pos + from.size();
  }
  out.append(text.substr(done));
  return out;
}

std::string replace_all_bytes(std::string_view data, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(data);
  std::string out;
  out.reserve(data.size());
  std::size_t done = 0;
  for (std::size_t pos = data.find(from); pos != k_not_found; pos = data.find(from, done)) {
    out.append(data.substr(done, pos - done));
    out.append(to);
    done = pos + from.size();
  }
  out.append(data.substr(done));
  return out;
}

std::string_view cut_at_char_boundary(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t pos = 0;
  while (pos < max_bytes) {
    const std::size_t next = pos + char_length_at(text, pos);
    // With 41 81 40 and a limit of 2, the pair would end at 3, so only the first byte is kept.
    if (next > max_bytes) break;
    pos = next;
  }
  return text.substr(0, pos);
}

namespace {
char fold(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  // Steps by whole characters because a trail byte can look like a capital: 81 41 41 becomes 81 41
  // 61. Lead bytes lie outside A-Z, so folding never changes a length.
  for (std::size_t pos = 0; pos < out.size(); pos += char_length_at(out, pos)) {
    out[pos] = fold(out[pos]);
  }
  return out;
}

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t pos = 0; pos < a.size();) {
    const std::size_t len = char_length_at(a, pos);
    // Equal lengths so far keep both texts on a boundary at the same `pos`, so one index serves
    // both.
    if (len != char_length_at(b, pos)) return false;
    if (len == 1 ? fold(a[pos]) != fold(b[pos]) : a.substr(pos, 2) != b.substr(pos, 2)) {
      return false;
    }
    pos += len;
  }
  return true;
}

}  // namespace jev::common
