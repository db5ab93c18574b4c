// 7z signature check and repair.
#include "package/archive_signature.h"

#include <algorithm>

namespace jev::package {

// Recognises an archive by its first eight bytes, at the very start or one byte later, and puts
// back the two leading bytes when neither place matches. The repair runs the check first, so a
// file that already passes is not opened for writing.
bool is_7z_signature(const std::uint8_t* bytes, std::size_t count) {
  if (count < 8) return false;
  return std::equal(std::begin(k_7z_signature), std::end(k_7z_signature), bytes) && bytes[6] == 0;
}

int check_archive_signature(const Io& io, const std::string& path) {
  FileHandle file = open_file_handle(io.files, path, 1, 3);
  if (!file) return -1;
  // Nine bytes cover both places: offset 0 and offset 1.
  Bytes head = read_file_bytes(*file, 9);
  if (head.size() >= 8 && is_7z_signature(head.data(), 8)) return 0;
  // Needs the ninth byte: in a head of 8 bytes only 7 remain from index 1.
  if (head.size() >= 9 && is_7z_signature(head.data() + 1, 8)) return 1;
  return -1;
}

bool restore_archive_signature(const Io& io, const std::string& path, std::int64_t offset) {
  if (check_archive_signature(io, path) != -1) return true;
  FileHandle file = open_file_handle(io.files, path, 0, 0);
  if (!file) return false;
  if (!seek_file_handle(*file, 0, offset)) return false;
  return write_file_bytes(*file, std::string_view("7z"));
}

}  // namespace jev::package
