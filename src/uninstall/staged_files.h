// Files written under temporary names beside their targets and put in place together. Each
// temporary file has this program's ~jxNNNN.tmp form and is created only when nothing of that
// name exists, so two installers writing into one folder never share one; whatever a killed run
// left is debris the next install removes. A target is replaced only by a complete file, and
// when one of several targets cannot be replaced, those already replaced get their earlier
// content back: a failure never damages an earlier pair.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace jev::uninstall {

class StagedFiles {
 public:
  // `folder` is the targets' folder, without trailing backslash.
  StagedFiles(platform::Platform& platform, std::string folder);
  // Removes every temporary file this object still holds.
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // A new temporary file holding `bytes`: its path, or empty when it could not be written
  // completely (nothing of it stays then).
  std::string write(std::string_view bytes);

  // Removes one temporary file of this object now.
  void discard(const std::string& path);

  // Puts each staged file (first) in place of its target (second), in order. nullopt when all
  // are in; otherwise the index of the target that could not be replaced, and every target
  // is as it was before the call (an earlier file is kept as a copy until all are in).
  std::optional<std::size_t> put_in_place(
      const std::vector<std::pair<std::string, std::string>>& staged);

 private:
  // A new empty file of the temporary form, open for writing; nullptr when none can be made.
  std::unique_ptr<platform::File> create(std::string& path);
  // Undoes the first `count` replacements; `kept` holds their earlier files ("" when none).
  void restore(const std::vector<std::pair<std::string, std::string>>& staged,
               const std::vector<std::string>& kept, std::size_t count);

  platform::FileSystem& files_;
  std::string folder_;
  std::uint32_t counter_;
  std::vector<std::string> held_;  // temporary files made and not yet gone
};

}  // namespace jev::uninstall
