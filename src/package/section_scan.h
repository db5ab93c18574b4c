// The chunked scans behind the section readers and the image copy, with the chunk size as a
// parameter (the readers use 15 MiB, the image copy 5 MiB, tests a few bytes). Consecutive
// chunks overlap by one marker length less one byte, so a marker that straddles a chunk border
// is found like any other. Memory: one chunk plus that overlap, read in place, plus the section
// content where it is returned in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "package/file_handle.h"

namespace jev::package {

// Percentage of the file scanned, called between chunks.
using ProgressCallback = std::function<void(int percent)>;
// Receives the section content in order, piece by piece; false stops the scan.
using ContentSink = std::function<bool(const std::uint8_t* data, std::size_t count)>;

struct ScanOptions {
  std::int64_t chunk_size = 15728640;
  int zero_size_retries = k_zero_size_retries;
};

enum class ScanOutcome { not_opened, no_start, no_end, complete, sink_failed };

// Finds the first `start` + 0x01, then the first `end` + 0x01 after it, and hands the bytes
// between them to `sink`. After every chunk that did not complete the section, pending
// messages run and `progress` (when set) gets the integer part of
// (1-based offset of that chunk's first byte / file size x 100).
ScanOutcome scan_section_forward(const Io& io, const std::string& path, std::string_view start,
                                 std::string_view end, const ScanOptions& options,
                                 const ProgressCallback& progress, const ContentSink& sink);

// The content of the last `start` + 0x01 ... `end` + 0x01 section, scanning from the end;
// nullopt when the file cannot be opened, a marker is missing or the content cannot be read.
std::optional<Bytes> scan_section_backward(const Io& io, const std::string& path,
                                           std::string_view end, std::string_view start,
                                           const ScanOptions& options);

// Where a section stands in its file: the start marker text (the section's 0x00 is the byte in
// front of it), and the content.
struct SectionSpan {
  std::int64_t marker_at = 0;
  std::int64_t content_at = 0;
  std::int64_t content_size = 0;
};

// The section that scan_section_forward / scan_section_backward would read; nullopt when there
// is none.
std::optional<SectionSpan> locate_section_forward(const Io& io, const std::string& path,
                                                  std::string_view start, std::string_view end,
                                                  const ScanOptions& options);
std::optional<SectionSpan> locate_section_backward(const Io& io, const std::string& path,
                                                   std::string_view end, std::string_view start,
                                                   const ScanOptions& options);

// Offset of the first `marker` + 0x01 in the file; nullopt when there is none.
std::optional<std::int64_t> find_first_marker(const Io& io, const std::string& path,
                                              std::string_view marker, const ScanOptions& options);

// True when any of `markers` + 0x01 occurs in the file; the scan stops at the first chunk that
// holds one. False when the file cannot be opened.
bool contains_any_marker(const Io& io, const std::string& path,
                         const std::vector<std::string_view>& markers, const ScanOptions& options);

}  // namespace jev::package
