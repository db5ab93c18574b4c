// Fixed IVs for the archiver's encrypted 7z archives. The archiver draws every AES IV at
// random, so two builds of the same package differ; resealing gives each encrypted stream an IV
// derived from the key and the archive's own header, and re-encrypts the stream under it in
// place, so that the same inputs give the same bytes. The archive must store its header
// uncompressed (the archiver's -mhc=off), as the IVs of the contents live in it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jev::tools {

// Reseals the 7z archive at `path` (UTF-8), encrypted with `password` (UTF-8). An archive
// without encryption is left as it is. False with `error` set when the archive has a form the
// archiver does not write (then it may be half rewritten: the caller drops it).
bool reseal_archive(const std::string& path, const std::string& password, std::string& error);

// The password as the 7z key derivation takes it: UTF-16LE of the UTF-8 text.
std::vector<std::uint8_t> password_utf16le(const std::string& utf8);

}  // namespace jev::tools
