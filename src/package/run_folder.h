// A run's own folder in the temporary folder, and the removal of what killed runs left there.
// The folder "jevsetup-<hex>" lies beside its lock file "jevsetup-<hex>.lock", which the run
// holds open without sharing for as long as the folder lives: another run cannot delete a live
// run's lock, so it removes only the folders and locks of runs that are gone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "package/file_handle.h"

namespace jev::package {

inline constexpr std::string_view k_run_folder_prefix = "jevsetup-";
inline constexpr std::string_view k_run_lock_suffix = ".lock";

struct RunFolder {
  std::string path;                      // ends with a backslash; empty when none could be made
  std::shared_ptr<platform::File> lock;  // open, unshared, while the folder is in use
};

// The number of a run folder or lock name ("jevsetup-1f2e" or "jevsetup-1f2e.lock": 1 to 8
// lowercase hexadecimal digits); nullopt for any other name.
std::optional<std::uint32_t> run_folder_number(std::string_view name);

// Makes a new run folder in `temp` (ends with a backslash): the lock is created only when new
// and then the folder, numbered like temporary names (tick count + `counter`, which grows by
// one per call) and moved on while a name is taken. Empty path when the temporary folder cannot
// be written (the system's error is then in io.files.last_error()); nothing is left then.
RunFolder make_run_folder(const Io& io, const std::string& temp, std::uint32_t& counter);

// Removes the folder with everything in it, then closes and deletes its lock. Does nothing for
// an empty folder; the folder is empty afterwards.
void release_run_folder(const Io& io, RunFolder& folder);

// Removes from `temp` every run folder and lock file whose lock is not held, that is, what runs
// that ended without their clean-up (killed, power lost) left: their unpacked configuration and
// payload copies. `own` (a path as make_run_folder gives it) is never touched; names of other
// forms are never touched either.
void remove_abandoned_run_folders(const Io& io, const std::string& temp, const std::string& own);

// Removes a directory with everything below it (read-only files included); a link or junction
// inside is removed itself, never followed. True when the directory is gone.
bool remove_tree(platform::FileSystem& files, const std::string& directory);

}  // namespace jev::package
