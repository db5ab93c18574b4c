// Runs the external 7zz archiver for the package builder: a directory into a plain 7z archive,
// or into an encrypted one with encrypted headers. Arguments go to the program as a list, never
// through a shell, so paths and passwords are taken literally.
#pragma once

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

// Compresses everything inside `directory` into the new archive `archive` (names relative to
// the directory). With a non-empty `password` the contents and the headers are encrypted.
// False with `error` set on failure.
bool compress_directory(const std::string& directory, const std::string& archive,
                        const std::string& password, std::string& error);

}  // namespace jev::tools
