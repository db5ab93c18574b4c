// The small file-handle operations every section reader and writer is built on: open an
// existing file by access and share numbers, measure, seek, read and write. A handle is a
// platform file object; closing it is dropping it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace jev::package {

using Bytes = platform::Bytes;
using FileHandle = std::unique_ptr<platform::File>;

// The services the section code needs. `pump` may be null (no window to keep responsive).
struct Io {
  platform::FileSystem& files;
  platform::System& system;
  platform::MessagePump* pump = nullptr;
};

inline Io io_of(platform::Platform& platform) {
  return Io{platform.files, platform.system, &platform.pump};
}

// Opens an existing file (never creates one). `access`: 0 data read and write, 1 read, 2 write,
// 3 read and write; `share`: 0 exclusive, 1 others may read, 2 others may write, 3 both. Any
// other number, a missing file or a refused open gives nullptr.
FileHandle open_file_handle(platform::FileSystem& files, const std::string& path, int access,
                            int share);

// 64-bit size in bytes; -1 when it cannot be read.
std::int64_t get_file_size(platform::File& file);

// `method` 0 from the start, 1 from the current position, 2 from the end; any other counts as 0.
bool seek_file_handle(platform::File& file, int method, std::int64_t offset);

// Reads up to `count` bytes at the current position. A count of 0 or less reads as many bytes as
// the file is long; a count above 2,147,483,647 or a failed read gives empty bytes. The result
// is cut to the bytes actually read.
Bytes read_file_bytes(platform::File& file, std::int64_t count);

// Writes all bytes at the current position; false when not all were written.
bool write_file_bytes(platform::File& file, std::string_view bytes);
bool write_file_bytes(platform::File& file, const Bytes& bytes);

// Closes the handle (it becomes null).
void close_file_handle(FileHandle& file);

// How long a reader keeps re-opening a file whose size reads 0: every 100 ms, 50 times (5 s).
inline constexpr int k_zero_size_retries = 50;
inline constexpr std::uint32_t k_zero_size_pause_ms = 100;

// Opens `path` for reading (access 1, share 3) and measures it, re-opening every 100 ms while
// the size reads 0, at most `retries` times. nullptr when it cannot be opened or stays empty;
// otherwise `size` holds the size.
FileHandle open_measured(const Io& io, const std::string& path, int retries, std::int64_t& size);

}  // namespace jev::package
