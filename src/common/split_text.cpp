// The split rule of configuration lists.
#include "common/split_text.h"

#include "common/gbk_text.h"

namespace jev::common {

std::vector<std::string> split_text(std::string_view text, std::string_view separator) {
  std::vector<std::string> items;
  if (text.empty()) return items;
  if (separator.empty()) {
    items.emplace_back(text);
    return items;
  }
  std::size_t item_start = 0;
  for (std::size_t pos = find_text(text, separator); pos != k_not_found;
       pos = find_text(text, separator, item_start)) {
    items.emplace_back(text.substr(item_start, pos - item_start));
    item_start = pos + separator.size();
  }
  // The remainder after the last separator is an item only when it is not empty.
  if (item_start < text.size()) items.emplace_back(text.substr(item_start));
  return items;
}

}  // namespace jev::common
