// Writers of the section container: appending a framed section or the tag to an existing file,
// the copy of the program image in front of its tag section, and the program's own resources.
// A section on disk: 0x00, start marker, 0x01, content, end marker, 0x01.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "package/section_scan.h"

namespace jev::package {

// Chunk size of the image copy's scan: 5 MiB.
inline constexpr std::int64_t k_image_chunk_size = 5242880;
// A failing section write is tried again every 300 ms (pending messages run meanwhile), at most
// 100 times (30 s), then append_section gives up.
inline constexpr int k_append_attempts = 100;
inline constexpr std::uint32_t k_append_pause_ms = 300;

// The framed bytes of one section, with the leading 0x00.
std::string frame_section(std::string_view start, std::string_view end, std::string_view content);

// Appends one framed section to the existing file `path` (read and write, shared). Before each
// new attempt the file is cut back to its first size, so a half-written try leaves nothing
// behind. False when every attempt failed; the file then has its first size again if it could
// be reopened.
bool append_section(const Io& io, const std::string& path, std::string_view start,
                    std::string_view end, std::string_view content,
                    int attempts = k_append_attempts);

// Appends the tag section with content `tag` (exclusive access, no retry). False on failure.
bool append_tag_section(const Io& io, const std::string& path, std::string_view tag);

// The program image of the file: the bytes in front of the 0x00 that precedes the first tag
// start marker + 0x01. Empty when there is no tag section or nothing stands in front of it.
Bytes copy_image_before_tag(const Io& io, const std::string& path,
                            const ScanOptions& options = ScanOptions{k_image_chunk_size});

// A copy of the program's own resource; nullopt when it is missing or empty.
std::optional<Bytes> load_program_resource(platform::System& system, const std::string& type,
                                           int id);

}  // namespace jev::package
