// Boolean texts, path normalisation and the switch test.
#include "common/text_rules.h"

#include "common/gbk_text.h"

namespace jev::common {

bool is_true_text(std::string_view text) {
  return text == k_true_text;
}

std::string_view bool_text(bool value) {
  return value ? k_true_text : k_false_text;
}

std::string normalize_path(std::string_view path) {
  std::string out(path);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 32);
  if (out.empty() || out.back() != '\\') return out;
  // The last byte is a real backslash only when it starts a character of its own.
  std::size_t pos = 0;
  while (pos + 1 < out.size()) pos += char_length_at(out, pos);
  if (pos == out.size() - 1) out.pop_back();
  return out;
}

bool contains_switch(std::string_view text, std::string_view switch_text) {
  return !switch_text.empty() && find_text(text, switch_text) != k_not_found;
}

}  // namespace jev::common
