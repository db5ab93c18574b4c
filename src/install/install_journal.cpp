// InstallJournal: recording, committing and rolling back one installation's changes.
#include "install/install_journal.h"

#include <algorithm>

#include "common/split_text.h"
#include "install/extraction.h"
#include "uninstall/shell_helpers.h"

namespace jev::install {
namespace {

constexpr int k_name_attempts = 1000;

// The folder of a full path, without its trailing backslash (GBK-aware: a backslash can be
// the second byte of a double-byte character).
std::string folder_of(const std::string& path) {
  std::vector<std::string> parts = common::split_text(path, "\\");
  if (parts.size() < 2) return {};
  parts.pop_back();
  std::string folder = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) folder += "\\" + parts[i];
  return folder;
}

std::string hex8(std::uint32_t value) {
  static constexpr char k_digits[] = "0123456789abcdef";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) text[i] = k_digits[value & 0xF];
  return text;
}

}  // namespace

InstallJournal::InstallJournal(platform::Platform& platform)
    : platform_(platform),
      registry_(platform.registry, platform.system),
      // Different processes start at different names, so that they rarely meet; when they do,
      // the name is claimed only by the one that creates it.
      next_name_(platform.system.tick_count() * 2654435761u) {}

InstallJournal::~InstallJournal() {
  release_lock();
}

FolderLock InstallJournal::lock_folder(const std::string& folder) {
  std::vector<std::string> created;
  create_directory_chain(platform_.files, folder, &created);
  note_created_directories(created);
  const std::string path = folder + "\\" + k_lock_file_name;
  lock_ = platform_.files.open(path, platform::Access::read_write, platform::Share::none,
                               platform::Disposition::open_always);
  if (!lock_) {
    return platform_.files.last_error() == platform::k_error_sharing_violation
               ? FolderLock::busy
               : FolderLock::not_made;
  }
  lock_path_ = path;
  steps_.push_back({Kind::lock, path, {}});
  return FolderLock::held;
}

void InstallJournal::release_lock() {
  if (!lock_) return;
  lock_.reset();
  platform_.files.remove_file(lock_path_);
  lock_path_.clear();
}

void InstallJournal::note_created_directories(const std::vector<std::string>& directories) {
  for (const std::string& directory : directories) {
    steps_.push_back({Kind::created_directory, directory, {}});
    created_directories_.push_back(directory);
  }
}

void InstallJournal::forget_created_directory(const std::string& directory) {
  std::erase(created_directories_, directory);
  std::erase_if(steps_, [&directory](const Step& step) {
    return step.kind == Kind::created_directory && step.path == directory;
  });
}

void InstallJournal::add_staged(const std::vector<archive::StagedFile>& staged) {
  staged_.insert(staged_.end(), staged.begin(), staged.end());
}

std::string InstallJournal::claim_backup_name(const std::string& target) {
  const std::string folder = folder_of(target);
  if (folder.empty()) return {};
  platform::FileSystem& files = platform_.files;
  for (int attempt = 0; attempt < k_name_attempts; ++attempt) {
    const std::string name = folder + "\\" + k_temp_prefix + hex8(next_name_++) + k_temp_suffix;
    // Created only when new: a name another process holds is never taken over.
    if (files.open(name, platform::Access::write, platform::Share::none,
                   platform::Disposition::create_new)) {
      return name;
    }
    if (files.last_error() != platform::k_error_file_exists &&
        files.last_error() != platform::k_error_already_exists) {
      return {};
    }
  }
  return {};
}

void InstallJournal::record(Kind kind, const std::string& path, std::string backup) {
  if (kind == Kind::new_file || kind == Kind::moved_aside || kind == Kind::missing_before) {
    written_.insert(path);
  }
  steps_.push_back({kind, path, std::move(backup)});
}

bool InstallJournal::before_writing(const std::string& path) {
  platform::FileSystem& files = platform_.files;
  if (written_here(path)) return true;
  if (files.is_directory(path)) return false;
  if (!files.exists(path)) {
    record(Kind::new_file, path);
    return true;
  }
  const std::string backup = claim_backup_name(path);
  if (backup.empty()) return false;
  if (!files.replace_file(path, backup)) {
    files.remove_file(backup);
    return false;
  }
  record(Kind::moved_aside, path, backup);
  return true;
}

bool InstallJournal::keep_copy_of(const std::string& path) {
  platform::FileSystem& files = platform_.files;
  if (written_here(path)) return true;
  if (!files.exists(path)) {
    record(Kind::missing_before, path);
    return true;
  }
  const std::string backup = claim_backup_name(path);
  if (backup.empty()) return false;
  if (!files.copy_file(path, backup)) {
    files.remove_file(backup);
    return false;
  }
  steps_.push_back({Kind::copied_aside, path, backup});
  return true;
}

bool InstallJournal::swap_in_staged(std::string& failed_target) {
  platform::FileSystem& files = platform_.files;
  for (; swapped_ < staged_.size(); ++swapped_) {
    const archive::StagedFile& file = staged_[swapped_];
    // A target written twice (two extractions naming one file): the later file wins.
    if (written_here(file.target_path)) remove_file(file.target_path);
    if (!before_writing(file.target_path) || !files.move_file(file.temp_path, file.target_path)) {
      failed_target = file.target_path;
      return false;
    }
  }
  staged_.clear();
  swapped_ = 0;
  return true;
}

void InstallJournal::remove_file(const std::string& path) {
  platform::FileSystem& files = platform_.files;
  if (!files.exists(path) || files.is_directory(path)) return;
  // A read-only file cannot be deleted as it is (extracted files keep their stored attributes).
  const auto attributes = files.get_attributes(path);
  if (attributes && (*attributes & platform::k_attr_readonly) != 0) {
    files.set_attributes(path, *attributes & ~platform::k_attr_readonly);
  }
  files.remove_file(path);
}

void InstallJournal::undo(const Step& step) {
  platform::FileSystem& files = platform_.files;
  switch (step.kind) {
    case Kind::created_directory:
      if (uninstall::is_directory_empty(files, step.path)) files.remove_directory(step.path);
      break;
    case Kind::new_file:
    case Kind::missing_before:
      remove_file(step.path);
      break;
    case Kind::moved_aside:
      remove_file(step.path);
      files.move_file(step.backup, step.path);
      break;
    case Kind::lock:
      release_lock();
      break;
    case Kind::copied_aside:
      // The copy goes back over whatever is there now. When that cannot be replaced (held open
      // by another program) it was not changed either: the copy is dropped.
      if (!files.replace_file(step.backup, step.path) && files.exists(step.path)) {
        remove_file(step.backup);
      } else if (files.exists(step.backup)) {
        files.move_file(step.backup, step.path);
      }
      break;
  }
}

void InstallJournal::roll_back() {
  registry_.roll_back();
  for (std::size_t i = swapped_; i < staged_.size(); ++i) remove_file(staged_[i].temp_path);
  staged_.clear();
  swapped_ = 0;
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) undo(*it);
  steps_.clear();
  written_.clear();
  created_directories_.clear();
}

void InstallJournal::commit() {
  registry_.commit();
  for (const Step& step : steps_) {
    if (step.kind == Kind::moved_aside || step.kind == Kind::copied_aside) remove_file(step.backup);
  }
  steps_.clear();
  written_.clear();
}

}  // namespace jev::install
