// Byte buffers and GBK texts. Texts and most byte data are held in std::string, exactly as the
// package stores them; the process state keeps some binary data as byte vectors, and these
// helpers move between the two forms without interpreting anything.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jev::common {

using Bytes = std::vector<std::uint8_t>;

// A view of the vector's bytes as characters; valid while `bytes` lives and is not resized.
inline std::string_view as_view(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline std::string to_text(const Bytes& bytes) {
  return std::string(as_view(bytes));
}

inline Bytes to_bytes(std::string_view text) {
  return Bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
               reinterpret_cast<const std::uint8_t*>(text.data()) + text.size());
}

}  // namespace jev::common
