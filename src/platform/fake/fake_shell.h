// Shell services of the fake backend. A link is written as a small text file at its path (so
// that directory listings and removals see it) and recorded with all its properties; verbs,
// folder picks and .reg imports are recorded and answered from the script.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/fake/fake_file_system.h"
#include "platform/platform.h"

namespace jev::platform::fake {

struct BrowseCall {
  std::string title;
  std::string start;
};

class FakeShell : public Shell {
 public:
  // `files` and `registry` are owned by the caller and outlive this object.
  FakeShell(FakeFileSystem& files, Registry& registry) : files_(files), registry_(registry) {}

  // Fails like the system when the link's folder is missing or the path is invalid.
  bool create_link(const ShellLink& link) override;
  bool invoke_verb(const std::string& file, const std::string& verb_name) override;
  std::optional<std::string> browse_for_folder(const std::string& title,
                                               const std::string& start) override;
  // Applies the file to the registry in the 64-bit view (regedit of a 64-bit Windows is a
  // 64-bit program; on 32-bit Windows there is one view), unless scripted otherwise.
  bool import_reg_file(const std::string& path) override;
  // From `module_strings` (module name compared without case); empty when not scripted.
  std::string module_string(const std::string& module, int id) override;

  // The last link written at `path` (compared as Windows paths), if any.
  std::optional<ShellLink> link_at(const std::string& path) const;

  std::vector<ShellLink> links;
  std::vector<std::pair<std::string, std::string>> verbs;  // (file, verb name)
  bool verb_result = true;
  std::vector<BrowseCall> browses;
  std::deque<std::optional<std::string>> browse_answers;  // empty queue: cancelled
  std::vector<std::string> imports;
  // Used instead of the import when set; `import_result`, when set, is returned without
  // importing anything.
  std::function<bool(const std::string& path)> import_handler;
  std::optional<bool> import_result;
  std::map<std::pair<std::string, int>, std::string> module_strings;  // (module, id) -> text

 private:
  FakeFileSystem& files_;
  Registry& registry_;
};

}  // namespace jev::platform::fake
