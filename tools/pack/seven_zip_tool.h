// Runs the external 7zz archiver for the package builder: a directory into a plain 7z archive,
// or into an encrypted one with encrypted headers. Arguments go to the program as a list, never
// through a shell, so paths and passwords are taken literally.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jev::tools {

// Runs `argv` (UTF-8; argv[0] looked up in PATH) with its standard output discarded; its exit
// code, or -1 when it could not be started.
int run_program(const std::vector<std::string>& argv);

// The archiver: "7zz" on Linux, "7z.exe" on Windows (both looked up in PATH) unless a path to
// another is set.
void set_archiver(const std::string& program);
const std::string& archiver();

// A new private directory in the temporary folder (UTF-8 path); empty when none could be made.
std::string make_scratch_dir(const std::string& prefix);

// How a directory is compressed. By default LZMA2 starts afresh (dictionary reset) every
// `block_bytes` of input, so that the installer can decode the blocks on several threads; the
// cost is a slightly larger archive. `one_block` keeps one solid LZMA2 stream: the smallest
// archive, decoded on one thread.
struct PayloadLayout {
  static constexpr std::uint64_t k_default_block_bytes = std::uint64_t{16} << 20;
  bool one_block = false;
  std::uint64_t block_bytes = k_default_block_bytes;
  // The archiver draws its progress line on standard error (for a terminal; changes nothing in
  // the archive).
  bool show_progress = false;
  // false: no modification times are stored (the configuration archive, whose files' times
  // serve nobody and would make every build differ).
  bool store_times = true;
};

// What `layout` gives, for the build summary: "LZMA2, 16 MiB blocks, decodes in parallel" or
// "LZMA2, one solid block".
std::string describe_layout(const PayloadLayout& layout);

// The archiver's command line that compresses everything inside `directory` into `archive`
// (names relative to the directory), laid out as `layout` says. With a non-empty `password`
// the contents and the headers are encrypted, the header stored uncompressed so that the build
// can fix its IVs (archive_reseal.h).
std::vector<std::string> compress_arguments(const std::string& directory,
                                            const std::string& archive, const std::string& password,
                                            const PayloadLayout& layout);

// Runs that command line on a fresh `archive` (an older file of that name is removed first).
// False with `error` set on failure.
bool compress_directory(const std::string& directory, const std::string& archive,
                        const std::string& password, const PayloadLayout& layout,
                        std::string& error);

}  // namespace jev::tools
