// Wildcard selection of archive entries.
#include "archive/name_filter.h"

#include "archive/entry_path.h"
#include "common/codepage.h"

namespace jev::archive {
namespace {

// Decides from an entry's path components whether it is selected. The constructor turns the GBK
// patterns into UTF-16 components once; selected then tests exclusions before inclusions, so an
// exclusion wins. matches compares component by component, and wildcard_match works within one
// component, folding only A to Z.
char16_t fold(char16_t c) {
  return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c;
}

std::vector<std::vector<std::u16string>> to_patterns(const std::vector<std::string>& texts) {
  std::vector<std::vector<std::u16string>> patterns;
  for (const std::string& text : texts) {
    auto parts = split_entry_name(common::gbk_to_utf16(text));
    // An empty pattern would match every entry, because the loop in matches would have nothing to
    // reject.
    if (!parts.empty()) patterns.push_back(std::move(parts));
  }
  return patterns;
}

}  // namespace

bool wildcard_match(const std::u16string& pattern, const std::u16string& name) {
  // Greedy matching with one backtrack point: the last '*' seen.
  std::size_t p = 0, n = 0, star = std::u16string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || fold(pattern[p]) == fold(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::u16string::npos) {
      // Lets the star take one more character and retries: "a*c" on "abcbc" first stops after the
      // inner c, then comes back and matches the last one. resume only grows, so the loop ends.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

NameFilter::NameFilter(const std::vector<std::string>& include,
                       const std::vector<std::string>& exclude)
    : include_(to_patterns(include)), exclude_(to_patterns(exclude)) {}

bool NameFilter::matches(const Pattern& pattern, const std::vector<std::u16string>& parts) {
  if (pattern.size() > parts.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (!wildcard_match(pattern[i], parts[i])) return false;
  }
  return true;
}

bool NameFilter::selected(const std::vector<std::u16string>& parts) const {
  for (const Pattern& pattern : exclude_) {
    if (matches(pattern, parts)) return false;
  }
  if (include_.empty()) return true;
  for (const Pattern& pattern : include_) {
    if (matches(pattern, parts)) return true;
  }
  return false;
}

}  // namespace jev::archive
