// Keeping the staged files of a run, and removing them after a failure.
#include "archive/staged_files.h"

#include "archive/output_folders.h"

namespace jev::archive {

void StagedFiles::add(std::string temp_path, const std::string& target_path) {
  const auto [at, fresh] = by_target_.emplace(folded_name(target_path), list_.size());
  if (fresh) {
    list_.push_back({std::move(temp_path), target_path});
    return;
  }
  StagedFile& earlier = list_[at->second];
  remove_temporary(files_, earlier.temp_path);
  earlier.temp_path = std::move(temp_path);
}

void StagedFiles::discard() {
  for (const StagedFile& file : list_) remove_temporary(files_, file.temp_path);
  list_.clear();
  by_target_.clear();
}

}  // namespace jev::archive
