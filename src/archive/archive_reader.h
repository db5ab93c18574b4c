// Opening a 7z archive: find its start header (also inside a package file or across a volume
// series), read and check the next header, decode an encoded or encrypted header, and check
// that every packed stream lies inside the archive. No exception leaves these functions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_source.h"
#include "archive/coder.h"
#include "archive/sevenzip_header.h"
#include "archive/sevenzip_signature.h"
#include "platform/platform.h"

namespace jev::archive {

// An open archive: its source (owned), where it starts, and its parsed header.
struct Archive {
  std::unique_ptr<ArchiveSource> source;
  StartHeader start;
  ArchiveDatabase db;
  std::vector<std::uint64_t> pack_offsets;  // of each packed stream, from the pack base

  // Source offset that packed stream positions count from.
  std::uint64_t data_offset() const { return start.archive_offset + k_start_header_size; }
};

struct OpenResult {
  std::unique_ptr<Archive> archive;  // null on failure
  ErrorKind error = ErrorKind::none;
  std::string message;  // what went wrong, in plain words (ASCII)
};

// Opens the archive held by `source`. `context` carries the password for encrypted headers.
OpenResult open_archive(std::unique_ptr<ArchiveSource> source, const DecodeContext& context);

// Opens the archive file at `path` (GBK), or the volume series it belongs to.
OpenResult open_archive(platform::FileSystem& files, const std::string& path,
                        const DecodeContext& context);

}  // namespace jev::archive
