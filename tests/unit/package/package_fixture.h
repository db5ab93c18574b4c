// Builds small packages in memory for the section tests: an image, then framed sections.
#pragma once

#include <string>
#include <string_view>

#include "package/markers.h"
#include "package/section_writer.h"
#include "unit/package/memory_platform.h"

namespace jev::package::testing {

// A program image that holds the marker texts the way compiled code does: zero-terminated.
inline std::string fake_image(std::size_t filler) {
  std::string image = "MZ";
  image += std::string(filler, 'i');
  for (std::string_view marker : {k_tag_start, k_payload_start, k_config_start, k_config_end}) {
    image.append(marker);
    image += '\0';
  }
  return image + "end-of-image";
}

inline std::string make_package(const std::string& image, std::string_view tag,
                                const std::string& payload, const std::string& config) {
  return image + frame_section(k_tag_start, k_tag_end, tag) +
         frame_section(k_payload_start, k_payload_end, payload) +
         frame_section(k_config_start, k_config_end, config);
}

// Bytes 0, 1, 2, ... (mod 251) so that misplaced cuts show.
inline std::string counting_bytes(std::size_t count) {
  std::string out(count, '\0');
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>(i % 251);
  return out;
}

inline std::string text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

struct MemoryEnv {
  MemoryFileSystem files;
  FakeSystem system;
  CountingPump pump;
  Io io{files, system, &pump};
};

}  // namespace jev::package::testing
