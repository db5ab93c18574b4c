// Include names and exclusions with the archive tools' wildcard meaning: '*' matches any run
// of characters (dots included, so "*.*" needs a dot), '?' one character; letters compare
// without ASCII case, as Windows names do. A pattern of k components selects an entry whose
// first k components match it, so a directory's name also selects everything inside it.
// Patterns are not recursive: "*.txt" selects top-level names only.
#pragma once

#include <string>
#include <vector>

namespace jev::archive {

class NameFilter {
 public:
  // Patterns are GBK archive paths. An empty include list, or one holding "*", selects all.
  NameFilter(const std::vector<std::string>& include, const std::vector<std::string>& exclude);

  // True when an entry with these path components is to be extracted.
  bool selected(const std::vector<std::u16string>& parts) const;

 private:
  using Pattern = std::vector<std::u16string>;
  static bool matches(const Pattern& pattern, const std::vector<std::u16string>& parts);

  std::vector<Pattern> include_;
  std::vector<Pattern> exclude_;
};

// '*' and '?' matching of one component, ASCII letters without case.
bool wildcard_match(const std::u16string& pattern, const std::u16string& name);

}  // namespace jev::archive
