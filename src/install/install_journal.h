// The transaction of one installation: everything it changes on the machine is recorded here
// as it happens (folders made, files put in place or moved aside, registry values written), so
// that a failure puts the machine back as it was, newest change first, and a success keeps it
// all and drops the copies of what it replaced.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "archive/archive_result.h"
#include "platform/platform.h"
#include "uninstall/registry_journal.h"

namespace jev::install {

// The journal's copies of replaced files are named like the extraction's temporary files
// (~jx*.tmp, archive::is_temporary_name) beside their targets: what a killed run leaves is
// removed by the next run's extraction into that folder.
inline constexpr char k_temp_prefix[] = "~jx";
inline constexpr char k_temp_suffix[] = ".tmp";

// The file an installer holds open, without sharing, in the folder it installs into: a second
// installer of this program into that folder cannot open it. The system closes it when a run
// is killed, so a killed run's file never blocks the next one (which removes it at its end).
inline constexpr char k_lock_file_name[] = "~jxsetup.lck";

enum class FolderLock {
  held,      // this run holds the folder
  busy,      // another installer holds it
  not_made,  // the folder or the file could not be made (the install reports its own failure)
};

class InstallJournal {
 public:
  // `platform` must outlive the journal.
  explicit InstallJournal(platform::Platform& platform);
  ~InstallJournal();
  InstallJournal(const InstallJournal&) = delete;
  InstallJournal& operator=(const InstallJournal&) = delete;

  // Creates `folder` (its new levels recorded as created folders) and opens the lock file in it.
  FolderLock lock_folder(const std::string& folder);
  // Closes and removes the lock file (also done by roll_back and the destructor).
  void release_lock();

  // Folders this installation created, in creation order (each did not exist before).
  void note_created_directories(const std::vector<std::string>& directories);
  // A created folder that is gone again (removed because it stayed empty).
  void forget_created_directory(const std::string& directory);
  const std::vector<std::string>& created_directories() const { return created_directories_; }

  // Files of a staged extraction, verified and still under their temporary names.
  void add_staged(const std::vector<archive::StagedFile>& staged);
  // Puts every staged file in its place: an existing target is first moved aside under a new
  // temporary name beside it. False at the first file that cannot be put in place; its target
  // is named in `failed_target` (what was swapped so far stays recorded for the rollback).
  bool swap_in_staged(std::string& failed_target);

  // Call before a file is written at `path` outside the extraction (a link). An existing file
  // there is moved aside (the path is then free); a path this installation already wrote is
  // left as it is. False when an existing file cannot be moved aside.
  bool before_writing(const std::string& path);
  // Call before another step replaces the file at `path` by its own means: an existing file is
  // copied aside (it stays in place), a missing one is recorded so that whatever appears there
  // goes in a rollback. False when the copy cannot be made.
  bool keep_copy_of(const std::string& path);

  uninstall::RegistryJournal& registry() { return registry_; }

  // The installation succeeded: the copies of replaced files are deleted and nothing is
  // recorded any more (the folder stays locked until release_lock).
  void commit();
  // The installation failed: registry values and keys go back, then files and folders, newest
  // first; staged files not yet in place are deleted. Folders are removed only when empty.
  void roll_back();

 private:
  enum class Kind { created_directory, new_file, moved_aside, copied_aside, missing_before, lock };
  struct Step {
    Kind kind;
    std::string path;
    std::string backup;  // moved_aside and copied_aside: the temporary name of the old file
  };
  std::string claim_backup_name(const std::string& target);
  bool written_here(const std::string& path) const { return written_.count(path) != 0; }
  // Records a file step; the paths of new, moved-aside and missing files are also kept in
  // written_, so that asking about a path costs no walk through every step.
  void record(Kind kind, const std::string& path, std::string backup = {});
  void undo(const Step& step);
  void remove_file(const std::string& path);

  platform::Platform& platform_;
  uninstall::RegistryJournal registry_;
  std::vector<Step> steps_;
  std::unordered_set<std::string> written_;  // paths of the new_file, moved_aside, missing steps
  std::vector<archive::StagedFile> staged_;
  std::size_t swapped_ = 0;  // staged_[0, swapped_) are in place
  std::vector<std::string> created_directories_;
  std::uint32_t next_name_ = 0;
  std::unique_ptr<platform::File> lock_;
  std::string lock_path_;
};

}  // namespace jev::install
