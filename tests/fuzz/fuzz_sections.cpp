// Fuzz target of the section readers: any file content, any small chunk size. Besides staying
// inside memory, the chunked scans must give the same result as a scan in one piece, and the
// temp-file copy the same bytes as the in-memory read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../unit/package/memory_platform.h"
#include "package/archive_signature.h"
#include "package/markers.h"
#include "package/section_reader.h"
#include "package/section_writer.h"

namespace {

using namespace jev::package;

void check(bool condition) {
  if (!condition) std::abort();
}

std::string text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::int64_t chunk = 1 + data[0] % 48;
  testing::MemoryFileSystem files;
  testing::FakeSystem system;
  Io io{files, system, nullptr};
  const std::string path = "C:\\f";
  files.put(path, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  const ScanOptions small{chunk, 0};
  const ScanOptions whole{static_cast<std::int64_t>(size) + 1, 0};

  check(read_package_tag(io, path, small) == read_package_tag(io, path, whole));
  ForwardRead forward =
      read_section_forward(io, path, k_payload_start, k_payload_end, nullptr, nullptr, small);
  ForwardRead reference =
      read_section_forward(io, path, k_payload_start, k_payload_end, nullptr, nullptr, whole);
  check(forward.complete == reference.complete && forward.content == reference.content);
  std::uint32_t counter = 0;
  ForwardRead copied =
      read_section_forward(io, path, k_payload_start, k_payload_end, nullptr, &counter, small);
  check(copied.complete == reference.complete);
  if (copied.complete) check(files.get(copied.temp_path) == text(reference.content));
  check(read_section_backward(io, path, k_config_end, k_config_start, small) ==
        read_section_backward(io, path, k_config_end, k_config_start, whole));
  check(copy_image_before_tag(io, path, small) == copy_image_before_tag(io, path, whole));
  int signature = check_archive_signature(io, path);
  check(signature >= -1 && signature <= 1);
  return 0;
}
