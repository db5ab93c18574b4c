// Runs the external 7zz archiver for the package builder: a directory into a plain 7z archive,
// or into an encrypted one with encrypted headers. Arguments go to the program as a list, never
// through a shell, so paths and passwords are taken literally.
#pragma once

#include <string>
#include <vector>

namespace jev::tools {

// Runs `argv` (argv[0] looked up in PATH) with its standard output discarded; its exit code, or
// -1 when it could not be started.
int run_program(const std::vector<std::string>& argv);

// Compresses everything inside `directory` into the new archive `archive` (names relative to
// the directory). With a non-empty `password` the contents and the headers are encrypted.
// False with `error` set on failure.
bool compress_directory(const std::string& directory, const std::string& archive,
                        const std::string& password, std::string& error);

}  // namespace jev::tools
