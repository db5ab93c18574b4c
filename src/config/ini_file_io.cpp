// Whole-file reads and writes for the INI reader and writer.
#include "config/ini_file_io.h"

namespace jev::config {

std::optional<std::string> read_ini_file_bytes(platform::FileSystem& files,
                                               const std::string& path) {
  if (path.empty()) return std::nullopt;
  // Sharing for read and write lets the file be read while another process has it open for
  // writing.
  auto file = files.open(path, platform::Access::read, platform::Share::read_write,
                         platform::Disposition::open_existing);
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[1 << 14];
  for (;;) {
    const std::int64_t got = file->read(buffer, sizeof(buffer));
    // A read error discards the part already read, so half a file is never parsed as a complete
    // one.
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

bool write_ini_file_bytes(platform::FileSystem& files, const std::string& path,
                          const std::string& bytes) {
  if (path.empty()) return false;
  // Opening this way empties an existing file at once. The new content has to be complete in
  // memory before the call, as write_ini_value ensures by reading and building first.
  auto file = files.open(path, platform::Access::write, platform::Share::none,
                         platform::Disposition::create_always);
  if (!file) return false;
  return file->write(bytes.data(), bytes.size()) && file->flush();
}

}  // namespace jev::config
