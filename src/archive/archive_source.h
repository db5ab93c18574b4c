// Random access to the bytes that hold an archive: one file, or a numbered volume series
// (NAME.001, NAME.002, ...) read as one continuous byte range. Read failures are reported by
// result; the source never throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace jev::archive {

class ArchiveSource {
 public:
  virtual ~ArchiveSource() = default;
  virtual std::uint64_t size() const = 0;
  // Reads exactly `count` bytes at `offset`; false when they cannot all be read.
  virtual bool read_at(std::uint64_t offset, void* out, std::size_t count) = 0;
};

// Bytes held in memory (tests, fuzzing, decoded headers).
class MemorySource : public ArchiveSource {
 public:
  explicit MemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read_at(std::uint64_t offset, void* out, std::size_t count) override;

 private:
  std::vector<std::uint8_t> bytes_;
};

// The paths of the volume series `path` belongs to, first volume first: NAME.001 upward while
// the files exist, for a path that ends in a dot and three or more digits and whose first
// volume exists. Any other path gives just { path }.
std::vector<std::string> volume_series(platform::FileSystem& files, const std::string& path);

// Opens `path` (all volumes of its series) for reading; nullptr when a file cannot be opened
// or sized.
std::unique_ptr<ArchiveSource> open_file_source(platform::FileSystem& files,
                                                const std::string& path);

}  // namespace jev::archive
