// A run's folder in the temporary folder, its lock, and the removal of abandoned ones.
#include "package/run_folder.h"

#include <cstdio>
#include <set>

namespace jev::package {

namespace {

// Names tried before giving up: another run would have to hold all of them at once.
constexpr int k_max_attempts = 256;
constexpr std::size_t k_max_hex_digits = 8;

std::string hex_name(std::uint32_t number) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(number));
  return text;
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

std::string without_trailing_backslash(std::string path) {
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

std::string lock_path_of(const std::string& base) {
  return base + std::string(k_run_lock_suffix);
}

// The lock of a new name, created only when nothing is at that path; null when the name is
// taken (`taken` set) or the folder cannot be written.
std::shared_ptr<platform::File> create_lock(const Io& io, const std::string& base, bool& taken) {
  const std::string lock_path = lock_path_of(base);
  std::shared_ptr<platform::File> lock = io.files.open(
      lock_path, platform::Access::write, platform::Share::none, platform::Disposition::create_new);
  taken = !lock && io.files.exists(lock_path);
  return lock;
}

}  // namespace

std::optional<std::uint32_t> run_folder_number(std::string_view name) {
  if (name.substr(0, k_run_folder_prefix.size()) != k_run_folder_prefix) return std::nullopt;
  std::string_view digits = name.substr(k_run_folder_prefix.size());
  const std::size_t suffix = digits.size() >= k_run_lock_suffix.size()
                                 ? digits.size() - k_run_lock_suffix.size()
                                 : std::string_view::npos;
  if (suffix != std::string_view::npos && digits.substr(suffix) == k_run_lock_suffix) {
    digits = digits.substr(0, suffix);
  }
  if (digits.empty() || digits.size() > k_max_hex_digits) return std::nullopt;
  std::uint32_t number = 0;
  for (char c : digits) {
    if (!is_hex_digit(c)) return std::nullopt;
    number = number * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return number;
}

RunFolder make_run_folder(const Io& io, const std::string& temp, std::uint32_t& counter) {
  // Unsigned arithmetic: the sum wraps like the 32-bit tick count itself.
  std::uint32_t number = io.system.tick_count() + counter;
  ++counter;
  for (int attempt = 0; attempt < k_max_attempts; ++attempt, ++number) {
    const std::string base = temp + std::string(k_run_folder_prefix) + hex_name(number);
    if (io.files.exists(base)) continue;
    bool taken = false;
    std::shared_ptr<platform::File> lock = create_lock(io, base, taken);
    if (!lock) {
      if (taken) continue;
      return {};
    }
    // Another run's sweep may have deleted a dead run's lock of this number and not yet its
    // folder: that folder is not ours to use.
    if (io.files.exists(base) || !io.files.create_directory(base)) {
      const bool clash = io.files.exists(base);
      lock.reset();
      io.files.remove_file(lock_path_of(base));
      if (clash) continue;
      return {};
    }
    return RunFolder{base + "\\", std::move(lock)};
  }
  return {};
}

void release_run_folder(const Io& io, RunFolder& folder) {
  if (folder.path.empty()) return;
  const std::string base = without_trailing_backslash(folder.path);
  // The folder first: while its lock stays, no other run takes it for abandoned.
  remove_tree(io.files, base);
  folder.lock.reset();
  io.files.remove_file(lock_path_of(base));
  folder.path.clear();
}

void remove_abandoned_run_folders(const Io& io, const std::string& temp, const std::string& own) {
  std::set<std::string> bases;
  for (const platform::DirEntry& entry : io.files.list_directory(temp)) {
    if (!run_folder_number(entry.name)) continue;
    const std::string_view name = entry.name;
    const bool lock_name = name.size() > k_run_lock_suffix.size() &&
                           name.substr(name.size() - k_run_lock_suffix.size()) == k_run_lock_suffix;
    // A lock is a file and a run folder a directory; anything else of such a name is not ours.
    if (lock_name == entry.is_directory) continue;
    bases.insert(lock_name ? entry.name.substr(0, name.size() - k_run_lock_suffix.size())
                           : entry.name);
  }
  const std::string own_base = without_trailing_backslash(own);
  for (const std::string& name : bases) {
    const std::string base = temp + name;
    if (base == own_base) continue;
    const std::string lock = lock_path_of(base);
    // A lock that cannot be deleted is held: its run is alive.
    if (io.files.exists(lock) && !io.files.remove_file(lock)) continue;
    if (io.files.is_directory(base)) remove_tree(io.files, base);
  }
}

bool remove_tree(platform::FileSystem& files, const std::string& directory) {
  const std::string root = without_trailing_backslash(directory);
  if (root.empty()) return false;
  for (const platform::DirEntry& entry : files.list_directory(root)) {
    const std::string child = root + "\\" + entry.name;
    const bool link = (entry.attributes & platform::k_attr_reparse_point) != 0;
    if (entry.is_directory) {
      if (link) {
        files.remove_directory(child);
      } else {
        remove_tree(files, child);
      }
      continue;
    }
    // Extracted files keep their archive attributes; a read-only one would stay otherwise. A
    // link's attributes may be those of what it names, so a link is left as it is.
    if (!link) files.set_attributes(child, platform::k_attr_normal);
    files.remove_file(child);
  }
  return files.remove_directory(root);
}

}  // namespace jev::package
