// Splitting a text at a separator by the one rule used throughout the configuration: an empty
// item between two separators counts, an empty remainder after the last separator does not, an
// empty text gives no item, and the separator never matches inside a double-byte character.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace jev::common {

// The items in order (item 1 of the configuration is element 0). An empty separator gives the
// whole text as the only item (no item for an empty text).
std::vector<std::string> split_text(std::string_view text, std::string_view separator);

}  // namespace jev::common
