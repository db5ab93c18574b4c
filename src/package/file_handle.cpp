// File-handle operations over the platform's file system.
#include "package/file_handle.h"

#include <limits>

namespace jev::package {

// Wraps platform file objects in number-coded open and seek calls and in reads that gather partial
// results, and adds an open that waits out a size of zero. Handles are owning pointers: a failed
// open gives null, which has to be tested before the handle is dereferenced for the other calls.
FileHandle open_file_handle(platform::FileSystem& files, const std::string& path, int access,
                            int share) {
  // Checked before the casts below, which would accept an undefined number as an enum value.
  if (access < 0 || access > 3 || share < 0 || share > 3) return nullptr;
  return files.open(path, static_cast<platform::Access>(access),
                    static_cast<platform::Share>(share), platform::Disposition::open_existing);
}

std::int64_t get_file_size(platform::File& file) {
  return file.size();
}

bool seek_file_handle(platform::File& file, int method, std::int64_t offset) {
  platform::SeekFrom from = platform::SeekFrom::begin;
  if (method == 1) from = platform::SeekFrom::current;
  if (method == 2) from = platform::SeekFrom::end;
  return file.seek(offset, from);
}

Bytes read_file_bytes(platform::File& file, std::int64_t count) {
  // Takes the whole length, not what is left after the position: at offset 40 of a 100-byte file
  // it asks for 100, gets 60, and the result is cut to 60.
  if (count <= 0) count = file.size();
  if (count <= 0 || count > std::numeric_limits<std::int32_t>::max()) return {};
  Bytes out(static_cast<std::size_t>(count));
  std::size_t done = 0;
  // A file object may hand out fewer bytes per call than asked for.
  while (done < out.size()) {
    std::int64_t got = file.read(out.data() + done, out.size() - done);
    // A failure drops the bytes already gathered, whereas the end of the file (0) keeps them.
    if (got < 0) return {};
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  out.resize(done);
  return out;
}

bool write_file_bytes(platform::File& file, std::string_view bytes) {
  return bytes.empty() || file.write(bytes.data(), bytes.size());
}

bool write_file_bytes(platform::File& file, const Bytes& bytes) {
  return bytes.empty() || file.write(bytes.data(), bytes.size());
}

void close_file_handle(FileHandle& file) {
  file.reset();
}

FileHandle open_measured(const Io& io, const std::string& path, int retries, std::int64_t& size) {
  FileHandle file = open_file_handle(io.files, path, 1, 3);
  if (!file) return nullptr;
  size = get_file_size(*file);
  // A file still being written by another process may show size 0 for a moment.
  for (int attempt = 0; size == 0 && attempt < retries; ++attempt) {
    // Released before the pause, so the handle is not held while waiting; the size is then read
    // through a fresh one.
    close_file_handle(file);
    io.system.sleep_ms(k_zero_size_pause_ms);
    file = open_file_handle(io.files, path, 1, 3);
    if (!file) return nullptr;
    size = get_file_size(*file);
  }
  // Also catches the -1 of a failed measurement, which ends the loop without using up the retries.
  if (size <= 0) return nullptr;
  return file;
}

}  // namespace jev::package
