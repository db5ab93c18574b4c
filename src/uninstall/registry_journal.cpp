// RegistryJournal: the record of the install's registry writes and their undoing.
#include "uninstall/registry_journal.h"

#include "common/split_text.h"
#include "config/registry_scope.h"

namespace jev::uninstall {
namespace {

// The first level of `key` that does not exist ("A\B" when "A" exists and "A\B" does not);
// empty when the whole key exists.
std::string first_missing_level(platform::Registry& registry, platform::RegRoot root,
                                const std::string& key, platform::RegView view) {
  std::string prefix;
  for (const std::string& part : common::split_text(key, "\\")) {
    if (part.empty()) continue;
    prefix += prefix.empty() ? part : "\\" + part;
    if (!registry.key_exists(root, prefix, view)) return prefix;
  }
  return {};
}

}  // namespace

bool RegistryJournal::before_write(platform::RegRoot root, const std::string& key,
                                   const std::string& name, platform::RegView view,
                                   bool in_64bit_scope) {
  Change change{root, key, name, view, in_64bit_scope, std::nullopt, {}};
  change.created_key = first_missing_level(registry_, root, key, view);
  if (change.created_key.empty()) change.old_value = registry_.read_value(root, key, name, view);
  const bool creates_key = !change.created_key.empty();
  changes_.push_back(std::move(change));
  return creates_key;
}

void RegistryJournal::undo(const Change& change, platform::RegView view) {
  if (!change.created_key.empty()) {
    registry_.delete_key(change.root, change.created_key, view);
  } else if (change.old_value) {
    registry_.write_value(change.root, change.key, change.name, *change.old_value, view);
  } else {
    registry_.delete_value(change.root, change.key, change.name, view);
  }
}

void RegistryJournal::roll_back() {
  for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
    if (!it->in_64bit_scope) {
      undo(*it, it->view);
      continue;
    }
    // The scope is entered again for each change: scopes do not nest, and each is short.
    config::Registry64Scope scope(registry_, system_);
    if (scope.entered()) undo(*it, scope.view());
  }
  changes_.clear();
}

}  // namespace jev::uninstall
