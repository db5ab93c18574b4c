// The 7z signature at the front of an archive: recognising it at offset 0 or 1, and putting back
// the second byte of the configuration archive, which a package stores as 0x0A instead of 'z'.
#pragma once

#include <cstdint>
#include <string>

#include "package/file_handle.h"

namespace jev::package {

// 37 7A BC AF 27 1C, then the format version (major, minor).
inline constexpr unsigned char k_7z_signature[6] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};

// True when `bytes` (at least 8) start with the signature and major version 0; any minor
// version counts, since current tools write 0.4 and older ones 0.3.
bool is_7z_signature(const std::uint8_t* bytes, std::size_t count);

// 0 when the file starts with the signature, 1 when it stands at offset 1, -1 otherwise (also
// when the file cannot be read).
int check_archive_signature(const Io& io, const std::string& path);

// When check_archive_signature gives -1, writes "7z" at `offset` (access 0, share 0); a file that
// already holds a valid signature is never written. True when nothing had to be done or the
// write succeeded.
bool restore_archive_signature(const Io& io, const std::string& path, std::int64_t offset);

}  // namespace jev::package
