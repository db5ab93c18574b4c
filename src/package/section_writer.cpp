// Section writers, image copy and own resources.
#include "package/section_writer.h"

#include "package/markers.h"

namespace jev::package {

std::string frame_section(std::string_view start, std::string_view end, std::string_view content) {
  std::string framed;
  framed.reserve(start.size() + end.size() + content.size() + 3);
  framed += '\0';
  framed.append(start);
  framed += k_marker_suffix;
  framed.append(content);
  framed.append(end);
  framed += k_marker_suffix;
  return framed;
}

namespace {

// One try: cut the file back to `first_size`, then write the framed section behind it. The
// 0x00 gap byte is written rather than left to the seek past the end.
bool write_at(platform::File& file, std::int64_t first_size, const std::string& framed) {
  if (!seek_file_handle(file, 0, first_size) || !file.truncate_here()) return false;
  return write_file_bytes(file, framed) && file.flush();
}

}  // namespace

bool append_section(const Io& io, const std::string& path, std::string_view start,
                    std::string_view end, std::string_view content, int attempts) {
  const std::string framed = frame_section(start, end, content);
  std::int64_t first_size = -1;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0) {
      if (io.pump) io.pump->pump_pending();
      io.system.sleep_ms(k_append_pause_ms);
    }
    FileHandle file = open_file_handle(io.files, path, 3, 3);
    if (!file) continue;
    if (first_size < 0) first_size = get_file_size(*file);
    if (first_size < 0) continue;
    if (write_at(*file, first_size, framed)) return true;
  }
  // Leave no half-written section behind.
  if (FileHandle file = open_file_handle(io.files, path, 3, 3); file && first_size >= 0) {
    if (seek_file_handle(*file, 0, first_size)) file->truncate_here();
  }
  return false;
}

bool append_tag_section(const Io& io, const std::string& path, std::string_view tag) {
  FileHandle file = open_file_handle(io.files, path, 0, 0);
  if (!file || !seek_file_handle(*file, 2, 0)) return false;
  return write_file_bytes(*file, frame_section(k_tag_start, k_tag_end, tag));
}

Bytes copy_image_before_tag(const Io& io, const std::string& path, const ScanOptions& options) {
  std::optional<std::int64_t> marker_at = find_first_marker(io, path, k_tag_start, options);
  // The byte in front of the marker is the section's 0x00; a marker at offset 0 or 1 leaves
  // no image at all (and a read of 0 bytes would mean "the whole file").
  if (!marker_at || *marker_at < 2) return {};
  FileHandle file = open_file_handle(io.files, path, 1, 3);
  if (!file) return {};
  Bytes image = read_file_bytes(*file, *marker_at - 1);
  if (static_cast<std::int64_t>(image.size()) != *marker_at - 1) return {};
  return image;
}

std::optional<Bytes> load_program_resource(platform::System& system, const std::string& type,
                                           int id) {
  Bytes bytes = system.own_resource(type, id);
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

}  // namespace jev::package
