// The fake backend as a whole: the test root, the default Windows 7 layout on disk, and the
// Platform struct that the code under test receives.
#include "platform/fake/fake_platform.h"

#include <stdlib.h>

#include <string>

namespace jev::platform::fake {
namespace fs = std::filesystem;
namespace {

// Prepares a root directory, ties the fakes to one set of facts and one journal, and creates the
// folders those facts name. The default constructor picks a root and delegates to the other
// constructor, which does all the wiring. Only the default one then marks the root as owned, which
// makes the destructor delete the tree.
fs::path make_temp_root() {
  std::string pattern = (fs::temp_directory_path() / "jev-fake-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return fs::temp_directory_path() / "jev-fake";
  return pattern;
}

fs::path prepared(fs::path root) {
  std::error_code ec;
  fs::create_directories(root / "C", ec);
  return root;
}

}  // namespace

FakePlatform::FakePlatform() : FakePlatform(make_temp_root()) {
  owns_root_ = true;
}

// prepared gets a copy of root; the move comes last because root_ is declared after the fakes and
// so initialised after them.
FakePlatform::FakePlatform(fs::path root)
    : files(prepared(root)),
      registry(facts),
      system(facts),
      shell(files, registry),
      root_(std::move(root)) {
  files.journal = &journal;
  system.journal = &journal;
  apply_facts();
}

FakePlatform::~FakePlatform() {
  if (!owns_root_) return;
  std::error_code ec;
  fs::remove_all(root_, ec);
}

Platform FakePlatform::platform() {
  return Platform{files, registry, system, processes, shell, interaction, modules, pump};
}

void FakePlatform::apply_facts() {
  facts.set_defaults();
  for (const auto& [csidl, folder] : facts.special_folders) files.make_directories(folder);
  files.make_directories(facts.windows_directory);
  // set_temp_folder needs the trailing backslash, which is added here.
  std::string temp = facts.environment["TEMP"] + "\\";
  files.set_temp_folder(temp);
  files.make_directories(temp);
}

}  // namespace jev::platform::fake
