// The files a staged run leaves under their temporary names for its caller to swap in: one per
// target (when an archive holds a target twice, the later file wins and the earlier one goes),
// and every one of them removed again when the run does not succeed.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "archive/archive_result.h"
#include "platform/platform.h"

namespace jev::archive {

class StagedFiles {
 public:
  // `list` is the run's result, kept in archive order of the targets' first files.
  StagedFiles(platform::FileSystem& files, std::vector<StagedFile>& list)
      : files_(files), list_(list) {}

  // The file at `temp_path` checked out for `target_path`.
  void add(std::string temp_path, const std::string& target_path);
  // Removes every temporary file listed and empties the list.
  void discard();

 private:
  platform::FileSystem& files_;
  std::vector<StagedFile>& list_;
  std::map<std::string, std::size_t> by_target_;  // folded target path -> index in list_
};

}  // namespace jev::archive
