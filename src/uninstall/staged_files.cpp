// Temporary files beside their targets, put in place together or not at all.
#include "uninstall/staged_files.h"

#include <algorithm>
#include <cstdio>

namespace jev::uninstall {
namespace {

// Every name of the form is tried once before creating gives up.
constexpr int k_temp_names = 0x10000;

}  // namespace

StagedFiles::StagedFiles(platform::Platform& platform, std::string folder)
    : files_(platform.files),
      folder_(std::move(folder)),
      // Two processes starting at different ticks mostly try different names first.
      counter_(platform.system.tick_count()) {}

StagedFiles::~StagedFiles() {
  while (!held_.empty()) discard(held_.back());
}

std::unique_ptr<platform::File> StagedFiles::create(std::string& path) {
  for (int attempt = 0; attempt < k_temp_names; ++attempt) {
    char name[16];
    std::snprintf(name, sizeof name, "~jx%04X.tmp", static_cast<unsigned>(counter_++ & 0xFFFFu));
    path = folder_ + "\\" + name;
    auto file = files_.open(path, platform::Access::write, platform::Share::none,
                            platform::Disposition::create_new);
    if (file) {
      held_.push_back(path);
      return file;
    }
    // Taken by another file or process: the next name. Any other failure ends the search.
    if (!files_.exists(path)) break;
  }
  path.clear();
  return nullptr;
}

void StagedFiles::discard(const std::string& path) {
  const auto it = std::find(held_.begin(), held_.end(), path);
  if (it == held_.end()) return;
  // A copy of a read-only file is read-only too.
  files_.set_attributes(path, platform::k_attr_normal);
  files_.remove_file(path);
  held_.erase(it);
}

std::string StagedFiles::write(std::string_view bytes) {
  std::string path;
  std::unique_ptr<platform::File> file = create(path);
  if (!file) return {};
  const bool written = file->write(bytes.data(), bytes.size()) && file->flush();
  file.reset();
  if (!written) {
    discard(path);
    return {};
  }
  return path;
}

std::optional<std::size_t> StagedFiles::put_in_place(
    const std::vector<std::pair<std::string, std::string>>& staged) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < staged.size(); ++i) {
    const auto& [from, to] = staged[i];
    // The earlier file stays where it is until it is replaced: a copy is what may go back.
    std::string copy;
    if (files_.exists(to)) {
      const bool reserved = create(copy) != nullptr;  // closed again at once
      if (!reserved || !files_.copy_file(to, copy)) {
        if (!copy.empty()) discard(copy);
        restore(staged, kept, i);
        return i;
      }
    }
    if (!files_.replace_file(from, to)) {
      if (!copy.empty()) discard(copy);
      restore(staged, kept, i);
      return i;
    }
    std::erase(held_, from);
    kept.push_back(copy);
  }
  for (const std::string& copy : kept) {
    if (!copy.empty()) discard(copy);
  }
  return std::nullopt;
}

void StagedFiles::restore(const std::vector<std::pair<std::string, std::string>>& staged,
                          const std::vector<std::string>& kept, std::size_t count) {
  for (std::size_t i = count; i-- > 0;) {
    const std::string& target = staged[i].second;
    if (kept[i].empty()) {
      files_.remove_file(target);
    } else if (files_.replace_file(kept[i], target)) {
      std::erase(held_, kept[i]);
    }
  }
}

}  // namespace jev::uninstall
