// The fake backend's registry: keys and values in memory, names without case as on Windows.
// On 64-bit Windows the 32-bit view of HKLM\SOFTWARE is HKLM\SOFTWARE\WOW6432Node, as the
// system redirects it; every other key is shared by both views. 32-bit Windows has one view.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace jev::platform::fake {

struct SystemFacts;

class FakeRegistry : public Registry {
 public:
  // `facts` (owned by the caller, outliving this) says which Windows and process this is.
  explicit FakeRegistry(const SystemFacts& facts);
  ~FakeRegistry() override;

  std::optional<RegValue> read_value(RegRoot root, const std::string& key, const std::string& name,
                                     RegView view) override;
  bool write_value(RegRoot root, const std::string& key, const std::string& name,
                   const RegValue& value, RegView view) override;
  bool delete_value(RegRoot root, const std::string& key, const std::string& name,
                    RegView view) override;
  bool delete_key(RegRoot root, const std::string& key, RegView view) override;
  bool create_key(RegRoot root, const std::string& key, RegView view) override;
  bool key_exists(RegRoot root, const std::string& key, RegView view) override;
  std::vector<std::string> sub_keys(RegRoot root, const std::string& key, RegView view) override;
  std::vector<std::string> value_names(RegRoot root, const std::string& key, RegView view) override;
  bool disable_fs_redirection(void** saved) override;
  bool revert_fs_redirection(void* saved) override;
  void set_reflection_bracket(bool on) override { reflection_bracket = on; }

  // ---- test controls
  // What disable_fs_redirection returns; unset: true only for a 32-bit process on 64-bit
  // Windows, as the system answers.
  std::optional<bool> disable_result;
  int disable_calls = 0;
  int revert_calls = 0;
  bool reflection_bracket = false;
  // True between a successful disable and its revert.
  bool redirection_disabled = false;
  // Number of registry calls made while redirection was disabled (to check a scope's work).
  int calls_while_disabled = 0;
  // Where a key of a view really lives (HKLM\SOFTWARE\X in the 32-bit view of 64-bit Windows:
  // "SOFTWARE\WOW6432Node\X"); lets tests check the view a value went to.
  std::string physical_key(RegRoot root, const std::string& key, RegView view) const;
  // Number of values and keys in the whole registry (a cheap "nothing was written" check).
  std::size_t value_count() const;

 private:
  struct Key;
  Key* find(RegRoot root, const std::string& key, RegView view);
  Key* create(RegRoot root, const std::string& key, RegView view);
  void note_call();

  const SystemFacts& facts_;
  std::map<std::uint32_t, std::unique_ptr<Key>> roots_;
};

}  // namespace jev::platform::fake
