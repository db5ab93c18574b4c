// Readers of the sections appended to a file: the forward reader (tag and payload, which follow
// the program image), the backward reader (the configuration archive, which ends the file) and
// the tag. The file is opened for reading, shared, for the duration of one call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "package/section_scan.h"

namespace jev::package {

// Chunk size of both readers: 15 MiB.
inline constexpr std::int64_t k_reader_chunk_size = 15728640;
// Chunk size of the look-ups at start-up (the tag behind the program image, the configuration
// archive at the end of the package): a scan stops at the chunk that completes its section, so
// small chunks keep it from reading far into the payload. The result does not depend on it.
inline constexpr std::int64_t k_lookup_chunk_size = 1048576;

struct ForwardRead {
  Bytes content;          // the section content; empty when it went to the temp file
  std::string temp_path;  // the temp file written, empty when none was asked for
  bool complete = false;  // both markers were found (and, with a temp file, it was written)
  // The temp file could not be created or written (disk full, no permission): what failed is
  // the temporary folder, not the package.
  bool write_failed = false;
};

// Finds the first start marker + 0x01 and the first end marker + 0x01 after it. Markers are
// given without the 0x01. With `temp_name_counter` set, the content goes to a new temporary
// file in the temporary folder (new temporary name + ".7zjev") instead of `content`; the file
// stays on disk in every case (it holds what was copied) and the caller owns it, typically as
// payload_path. `progress` is optional (see scan_section_forward). Empty content and
// complete = false when the file cannot be opened or a marker is missing.
ForwardRead read_section_forward(const Io& io, const std::string& path, std::string_view start,
                                 std::string_view end, const ProgressCallback& progress,
                                 std::uint32_t* temp_name_counter);

// The same with a chosen chunk size and zero-size retry count.
ForwardRead read_section_forward(const Io& io, const std::string& path, std::string_view start,
                                 std::string_view end, const ProgressCallback& progress,
                                 std::uint32_t* temp_name_counter, const ScanOptions& options);

// The same with the content going to the file `target` (created or replaced; it stays on disk
// in every case, holding what was copied), which becomes the result's temp_path.
ForwardRead read_section_to_file(const Io& io, const std::string& path, std::string_view start,
                                 std::string_view end, const ProgressCallback& progress,
                                 const std::string& target,
                                 const ScanOptions& options = ScanOptions{k_reader_chunk_size});

// The content of the last section with these markers, found from the end of the file. Callers
// pass the end marker first. Empty when there is none (an empty section also reads as empty).
Bytes read_section_backward(const Io& io, const std::string& path, std::string_view end,
                            std::string_view start,
                            const ScanOptions& options = ScanOptions{k_reader_chunk_size});

// True when the file holds a marker of any section of an install package (tag, payload,
// configuration), complete or not: a package, however damaged, rather than a bare program.
bool carries_package_sections(const Io& io, const std::string& path,
                              const ScanOptions& options = ScanOptions{k_lookup_chunk_size});

// The tag section's content ("jev-1", "jev-2", ...); empty when there is none.
std::string read_package_tag(const Io& io, const std::string& path,
                             const ScanOptions& options = ScanOptions{k_lookup_chunk_size});

}  // namespace jev::package
