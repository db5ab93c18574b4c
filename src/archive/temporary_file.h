// Files being written under a temporary name beside their target (~jxNNNN.tmp, in the target's
// folder, so that putting one in place is a rename). Names are only ever created new, and each
// run numbers from its own starting point, so two runs (in this process or another) never open
// each other's file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace jev::archive {

// A file being written under a temporary name. Unless kept, the file is closed and deleted when
// the object goes, whatever ends the write (a failed check, a write error, the caller's stop,
// an exception).
class PendingFile {
 public:
  PendingFile(platform::FileSystem& files, std::string temp_path,
              std::unique_ptr<platform::File> out)
      : files_(files), temp_path_(std::move(temp_path)), out_(std::move(out)) {}
  ~PendingFile() { discard(); }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  platform::File& file() { return *out_; }
  const std::string& temp_path() const { return temp_path_; }
  // Closes the file; the temporary name stays until kept or discarded.
  void close() { out_.reset(); }
  // The file has taken its target's place, or is left for the caller: nothing to delete.
  void keep() { temp_path_.clear(); }

 private:
  void discard() noexcept;

  platform::FileSystem& files_;
  std::string temp_path_;
  std::unique_ptr<platform::File> out_;
};

class TemporaryNames {
 public:
  // Numbers start at a value of this run's own (time and address), not at 0.
  TemporaryNames();

  // A new, empty file in `directory` (no trailing separator), open for writing, whose name is
  // not `target_name` (the name of the file it stands for). Names taken already, by another
  // run or a killed one, are passed over. Null when none could be created (last_error()).
  std::unique_ptr<PendingFile> create(platform::FileSystem& files, const std::string& directory,
                                      const std::string& target_name);

 private:
  std::uint32_t next_;
};

}  // namespace jev::archive
