// What the install's registry writes changed: for every value written, whether it was there
// before (and its data) and the first level of its key that the write created. A failed
// installation undoes them in reverse order, so the registry is as it was before the install.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace jev::uninstall {

class RegistryJournal {
 public:
  // `registry` and `system` must outlive the journal.
  RegistryJournal(platform::Registry& registry, platform::System& system)
      : registry_(registry), system_(system) {}

  // Call right before `name` under `key` is written in `view`, inside the same 64-bit scope as
  // the write when `in_64bit_scope` (rollback enters that scope again). True when the key does
  // not exist yet: the write creates it.
  bool before_write(platform::RegRoot root, const std::string& key, const std::string& name,
                    platform::RegView view, bool in_64bit_scope);

  // Puts every recorded value back (or deletes it when it was not there) and deletes every key
  // the writes created, newest first; the journal is empty afterwards.
  void roll_back();

  // Forgets what was recorded: the writes stay.
  void commit() { changes_.clear(); }

 private:
  struct Change {
    platform::RegRoot root;
    std::string key;
    std::string name;
    platform::RegView view;
    bool in_64bit_scope = false;
    std::optional<platform::RegValue> old_value;
    std::string created_key;  // the highest level the write created; empty when the key existed
  };
  void undo(const Change& change, platform::RegView view);

  platform::Registry& registry_;
  platform::System& system_;
  std::vector<Change> changes_;
};

}  // namespace jev::uninstall
