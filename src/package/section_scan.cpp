// Chunked forward and backward marker scans with overlapping chunks.
#include "package/section_scan.h"

#include <algorithm>
#include <functional>

#include "package/markers.h"

namespace jev::package {

namespace {

// The marker as it stands on disk, as unsigned bytes so that comparisons with the file's bytes
// hold for GBK bytes above 0x7F.
Bytes on_disk(std::string_view marker) {
  Bytes bytes(marker.begin(), marker.end());
  bytes.push_back(static_cast<std::uint8_t>(k_marker_suffix));
  return bytes;
}

// First occurrence of `needle` in buf[from, buf.size()).
std::optional<std::size_t> find_first(const Bytes& buf, std::size_t from, const Bytes& needle) {
  if (from > buf.size()) return std::nullopt;
  std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
  auto hit = std::search(buf.begin() + from, buf.end(), searcher);
  if (hit == buf.end()) return std::nullopt;
  return static_cast<std::size_t>(hit - buf.begin());
}

// Last occurrence of `needle` lying wholly inside buf[0, limit).
std::optional<std::size_t> find_last(const Bytes& buf, std::size_t limit, const Bytes& needle) {
  limit = std::min(limit, buf.size());
  auto stop = buf.begin() + static_cast<std::ptrdiff_t>(limit);
  auto hit = std::find_end(buf.begin(), stop, needle.begin(), needle.end());
  if (hit == stop) return std::nullopt;
  return static_cast<std::size_t>(hit - buf.begin());
}

// Keeps only the last `keep` bytes, the part a marker crossing into the next chunk could use.
void keep_tail(Bytes& buf, std::size_t keep) {
  if (buf.size() > keep) buf.erase(buf.begin(), buf.end() - static_cast<std::ptrdiff_t>(keep));
}

// Reads the next `count` bytes straight onto the end of `buf`; false when none could be read.
// Reading in place (into capacity reserved once) keeps one chunk in memory, not two.
bool append_chunk(platform::File& file, Bytes& buf, std::int64_t count) {
  const std::size_t old_size = buf.size();
  buf.resize(old_size + static_cast<std::size_t>(count));
  std::size_t done = 0;
  while (done < static_cast<std::size_t>(count)) {
    std::int64_t got =
        file.read(buf.data() + old_size + done, static_cast<std::size_t>(count) - done);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  buf.resize(old_size + done);
  return done > 0;
}

void report_progress(const Io& io, const ProgressCallback& progress, std::int64_t chunk_at,
                     std::int64_t size) {
  if (!progress) return;
  if (io.pump) io.pump->pump_pending();
  progress(static_cast<int>((chunk_at + 1) * 100 / size));
}

}  // namespace

ScanOutcome scan_section_forward(const Io& io, const std::string& path, std::string_view start,
                                 std::string_view end, const ScanOptions& options,
                                 const ProgressCallback& progress, const ContentSink& sink) {
  std::int64_t size = 0;
  FileHandle file = open_measured(io, path, options.zero_size_retries, size);
  if (!file) return ScanOutcome::not_opened;
  const Bytes start_m = on_disk(start);
  const Bytes end_m = on_disk(end);
  Bytes buf;  // overlap kept from the previous chunk, then the current chunk
  buf.reserve(static_cast<std::size_t>(std::min(options.chunk_size, size)) +
              std::max(start_m.size(), end_m.size()));
  bool in_section = false;
  for (std::int64_t chunk_at = 0; chunk_at < size; chunk_at += options.chunk_size) {
    if (!append_chunk(*file, buf, std::min(options.chunk_size, size - chunk_at))) break;
    if (!in_section) {
      auto at = find_first(buf, 0, start_m);
      if (!at) {
        keep_tail(buf, start_m.size() - 1);
      } else {
        buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(*at + start_m.size()));
        in_section = true;
      }
    }
    if (in_section) {
      if (auto stop = find_first(buf, 0, end_m)) {
        return sink(buf.data(), *stop) ? ScanOutcome::complete : ScanOutcome::sink_failed;
      }
      // Everything but a possible beginning of the end marker is content.
      std::size_t ready = buf.size() >= end_m.size() ? buf.size() - (end_m.size() - 1) : 0;
      if (!sink(buf.data(), ready)) return ScanOutcome::sink_failed;
      buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(ready));
    }
    report_progress(io, progress, chunk_at, size);
  }
  return in_section ? ScanOutcome::no_end : ScanOutcome::no_start;
}

std::optional<SectionSpan> locate_section_backward(const Io& io, const std::string& path,
                                                   std::string_view end, std::string_view start,
                                                   const ScanOptions& options) {
  std::int64_t size = 0;
  FileHandle file = open_measured(io, path, options.zero_size_retries, size);
  if (!file) return std::nullopt;
  const Bytes end_m = on_disk(end);
  const Bytes start_m = on_disk(start);
  const std::size_t overlap = std::max(end_m.size(), start_m.size()) - 1;
  Bytes carry;  // the first bytes of the chunk after this one
  Bytes buf;    // this chunk, then the carry
  buf.reserve(static_cast<std::size_t>(std::min(options.chunk_size, size)) + overlap);
  std::optional<std::int64_t> end_at;
  std::optional<std::int64_t> start_at;
  for (std::int64_t window_end = size; window_end > 0 && !start_at;
       window_end -= options.chunk_size) {
    std::int64_t chunk_at = std::max<std::int64_t>(0, window_end - options.chunk_size);
    if (!seek_file_handle(*file, 0, chunk_at)) return std::nullopt;
    buf.clear();
    append_chunk(*file, buf, window_end - chunk_at);
    if (static_cast<std::int64_t>(buf.size()) != window_end - chunk_at) return std::nullopt;
    buf.insert(buf.end(), carry.begin(), carry.end());
    // Taken from the joined buffer: a chunk may be shorter than a marker.
    carry.assign(buf.begin(),
                 buf.begin() + static_cast<std::ptrdiff_t>(std::min(overlap, buf.size())));
    if (!end_at) {
      if (auto at = find_last(buf, buf.size(), end_m)) end_at = chunk_at + *at;
    }
    if (end_at) {
      // The start marker has to end before the end marker begins.
      auto limit = static_cast<std::size_t>(*end_at - chunk_at);
      if (auto at = find_last(buf, limit, start_m)) start_at = chunk_at + *at;
    }
  }
  if (!start_at) return std::nullopt;
  const std::int64_t content_at = *start_at + static_cast<std::int64_t>(start_m.size());
  return SectionSpan{*start_at, content_at, *end_at - content_at};
}

std::optional<Bytes> scan_section_backward(const Io& io, const std::string& path,
                                           std::string_view end, std::string_view start,
                                           const ScanOptions& options) {
  std::optional<SectionSpan> span = locate_section_backward(io, path, end, start, options);
  if (!span) return std::nullopt;
  if (span->content_size == 0) return Bytes{};
  FileHandle file = open_file_handle(io.files, path, 1, 3);
  if (!file || !seek_file_handle(*file, 0, span->content_at)) return std::nullopt;
  Bytes content = read_file_bytes(*file, span->content_size);
  if (static_cast<std::int64_t>(content.size()) != span->content_size) return std::nullopt;
  return content;
}

std::optional<SectionSpan> locate_section_forward(const Io& io, const std::string& path,
                                                  std::string_view start, std::string_view end,
                                                  const ScanOptions& options) {
  std::optional<std::int64_t> marker_at = find_first_marker(io, path, start, options);
  if (!marker_at) return std::nullopt;
  std::int64_t size = 0;
  auto count = [&size](const std::uint8_t*, std::size_t n) {
    size += static_cast<std::int64_t>(n);
    return true;
  };
  if (scan_section_forward(io, path, start, end, options, nullptr, count) !=
      ScanOutcome::complete) {
    return std::nullopt;
  }
  return SectionSpan{*marker_at, *marker_at + static_cast<std::int64_t>(start.size()) + 1, size};
}

std::optional<std::int64_t> find_first_marker(const Io& io, const std::string& path,
                                              std::string_view marker, const ScanOptions& options) {
  std::int64_t size = 0;
  FileHandle file = open_measured(io, path, options.zero_size_retries, size);
  if (!file) return std::nullopt;
  const Bytes needle = on_disk(marker);
  Bytes buf;
  buf.reserve(static_cast<std::size_t>(std::min(options.chunk_size, size)) + needle.size());
  std::int64_t buf_at = 0;  // file offset of buf[0]
  for (std::int64_t chunk_at = 0; chunk_at < size; chunk_at += options.chunk_size) {
    if (!append_chunk(*file, buf, std::min(options.chunk_size, size - chunk_at))) break;
    if (auto at = find_first(buf, 0, needle)) return buf_at + static_cast<std::int64_t>(*at);
    std::size_t before = buf.size();
    keep_tail(buf, needle.size() - 1);
    buf_at += static_cast<std::int64_t>(before - buf.size());
  }
  return std::nullopt;
}

bool contains_any_marker(const Io& io, const std::string& path,
                         const std::vector<std::string_view>& markers, const ScanOptions& options) {
  std::int64_t size = 0;
  FileHandle file = open_measured(io, path, options.zero_size_retries, size);
  if (!file || markers.empty()) return false;
  std::vector<Bytes> needles;
  std::size_t longest = 0;
  for (std::string_view marker : markers) {
    needles.push_back(on_disk(marker));
    longest = std::max(longest, needles.back().size());
  }
  Bytes buf;
  buf.reserve(static_cast<std::size_t>(std::min(options.chunk_size, size)) + longest);
  for (std::int64_t chunk_at = 0; chunk_at < size; chunk_at += options.chunk_size) {
    if (!append_chunk(*file, buf, std::min(options.chunk_size, size - chunk_at))) break;
    for (const Bytes& needle : needles) {
      if (find_first(buf, 0, needle)) return true;
    }
    keep_tail(buf, longest - 1);
  }
  return false;
}

}  // namespace jev::package
