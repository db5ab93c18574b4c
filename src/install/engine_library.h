// The archive library of the program: our own 7z engine behind the library command line. The
// front end reads the command line back into an extraction request, runs the engine and
// passes its 64-bit progress reports to the callback. Its check of an archive also refuses one
// holding an entry that extraction would refuse (kind unsafe_path, the entry named), so that
// such a payload is refused before anything is written.
#pragma once

#include "install/archive_library.h"
#include "platform/platform.h"

namespace jev::install {

class EngineLibrary : public ArchiveLibrary {
 public:
  // `files` must outlive the object.
  explicit EngineLibrary(platform::FileSystem& files) : files_(files) {}

  using ArchiveLibrary::seven_zip;
  LibraryResult seven_zip(const std::string& command_line, const ArchiverCallback& callback,
                          const LibraryOptions& options) override;
  LibraryResult check_archive(const std::string& archive, const std::string& password) override;

 private:
  platform::FileSystem& files_;
};

// Result codes of EngineLibrary::seven_zip besides 0.
inline constexpr int k_library_bad_command = 7;  // the command line was not understood
inline constexpr int k_library_failed = 2;       // a file or the archive failed

}  // namespace jev::install
