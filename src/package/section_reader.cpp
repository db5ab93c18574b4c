// Forward and backward section readers and the tag reader.
#include "package/section_reader.h"

#include "package/markers.h"
#include "package/temp_name.h"

namespace jev::package {

namespace {

// Creates the temp file with one 0x00 byte and opens it for writing, shared.
FileHandle create_temp_file(const Io& io, const std::string& path) {
  {
    auto created = io.files.open(path, platform::Access::write, platform::Share::read_write,
                                 platform::Disposition::create_always);
    // The one byte written is the terminating zero of the empty literal. The creating handle
    // closes at the end of this block, before the file is opened again.
    if (!created || !created->write("", 1)) return nullptr;
  }
  // The new handle starts at offset 0, so the first section byte overwrites the placeholder.
  return open_file_handle(io.files, path, 2, 3);
}

ForwardRead read_to_temp_file(const Io& io, const std::string& path, std::string_view start,
                              std::string_view end, const ProgressCallback& progress,
                              std::uint32_t& counter, const ScanOptions& options) {
  std::string name = new_temp_name(io, io.files.temp_folder(), counter);
  if (name.empty()) return ForwardRead{};
  return read_section_to_file(io, path, start, end, progress, name + ".7zjev", options);
}

}  // namespace

ForwardRead read_section_forward(const Io& io, const std::string& path, std::string_view start,
                                 std::string_view end, const ProgressCallback& progress,
                                 std::uint32_t* temp_name_counter) {
  return read_section_forward(io, path, start, end, progress, temp_name_counter,
                              ScanOptions{k_reader_chunk_size});
}

ForwardRead read_section_forward(const Io& io, const std::string& path, std::string_view start,
                                 std::string_view end, const ProgressCallback& progress,
                                 std::uint32_t* temp_name_counter, const ScanOptions& options) {
  // The pointer is also the switch: null keeps the content in memory.
  if (temp_name_counter) {
    return read_to_temp_file(io, path, start, end, progress, *temp_name_counter, options);
  }
  ForwardRead result;
  auto sink = [&result](const std::uint8_t* data, std::size_t count) {
    result.content.insert(result.content.end(), data, data + count);
    return true;
  };
  ScanOutcome outcome = scan_section_forward(io, path, start, end, options, progress, sink);
  result.complete = outcome == ScanOutcome::complete;
  // The sink has already taken content by the time the end marker turns out to be missing.
  // Clearing it keeps a cut-off section from passing for a whole one; the temp-file path keeps its
  // partial copy instead.
  if (!result.complete) result.content.clear();
  return result;
}

ForwardRead read_section_to_file(const Io& io, const std::string& path, std::string_view start,
                                 std::string_view end, const ProgressCallback& progress,
                                 const std::string& target, const ScanOptions& options) {
  ForwardRead result;
  result.temp_path = target;
  FileHandle out = create_temp_file(io, target);
  if (!out) {
    result.write_failed = true;
    return result;
  }
  auto sink = [&out](const std::uint8_t* data, std::size_t count) {
    return count == 0 || out->write(data, count);
  };
  const ScanOutcome outcome = scan_section_forward(io, path, start, end, options, progress, sink);
  // Cut the placeholder byte (or anything beyond what was copied): an empty section must give
  // an empty file, not one holding 0x00.
  const bool cut = out->truncate_here() && out->flush();
  result.write_failed = outcome == ScanOutcome::sink_failed || !cut;
  result.complete = outcome == ScanOutcome::complete && !result.write_failed;
  return result;
}

Bytes read_section_backward(const Io& io, const std::string& path, std::string_view end,
                            std::string_view start, const ScanOptions& options) {
  // A missing section, a failed read and an empty section all become empty bytes here, so a caller
  // cannot tell them apart.
  return scan_section_backward(io, path, end, start, options).value_or(Bytes{});
}

bool carries_package_sections(const Io& io, const std::string& path, const ScanOptions& options) {
  return contains_any_marker(
      io, path,
      {k_tag_start, k_tag_end, k_payload_start, k_payload_end, k_config_start, k_config_end},
      options);
}

std::string read_package_tag(const Io& io, const std::string& path, const ScanOptions& options) {
  // The two nulls mean no progress calls, hence no message pumping during the scan, and no temp
  // file. Completeness needs no test, since an incomplete read has empty content.
  ForwardRead tag =
      read_section_forward(io, path, k_tag_start, k_tag_end, nullptr, nullptr, options);
  return std::string(tag.content.begin(), tag.content.end());
}

}  // namespace jev::package
