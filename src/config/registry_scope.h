// The 64-bit registry scope: the bracket around a registry read, write or deletion that has to
// reach the 64-bit view of a 64-bit Windows. A 32-bit process turns file-system redirection off
// for the bracket and skips the operation when it cannot; a 64-bit process has no redirection to
// turn off, so there the scope always counts as entered. On 32-bit Windows there is only one
// view: the operation runs there without any of the scope's system calls. Header-only: the
// configuration, install and uninstall layers all reach the registry through it.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace jev::config {

// One scope, open from construction to destruction. Scopes do not nest. While entered on
// 64-bit Windows, the registry's reflection bracket is on; the destructor turns it off and gives
// the saved redirection value back (the revert's result is ignored). Operations inside use
// view(): the 64-bit view, or on 32-bit Windows the only view there is.
class Registry64Scope {
 public:
  Registry64Scope(platform::Registry& registry, platform::System& system) : registry_(registry) {
    if (!system.is_64bit_windows()) {
      entered_ = true;
      view_ = platform::RegView::default_view;
      return;
    }
    if (system.is_64bit_process()) {
      entered_ = true;
    } else {
      redirection_disabled_ = registry_.disable_fs_redirection(&saved_);
      entered_ = redirection_disabled_;
    }
    bracketed_ = entered_;
    if (bracketed_) registry_.set_reflection_bracket(true);
  }
  ~Registry64Scope() {
    if (bracketed_) registry_.set_reflection_bracket(false);
    if (redirection_disabled_) registry_.revert_fs_redirection(saved_);
  }
  Registry64Scope(const Registry64Scope&) = delete;
  Registry64Scope& operator=(const Registry64Scope&) = delete;

  // False when redirection could not be turned off: the caller must skip its operation.
  bool entered() const { return entered_; }
  // The view the operations inside the scope use.
  platform::RegView view() const { return view_; }

 private:
  platform::Registry& registry_;
  void* saved_ = nullptr;
  platform::RegView view_ = platform::RegView::view_64;
  bool redirection_disabled_ = false;
  bool bracketed_ = false;
  bool entered_ = false;
};

// Reads a value in the 64-bit view inside the scope (the only view on 32-bit Windows); nullopt
// when the scope cannot be entered or the value is missing.
inline std::optional<platform::RegValue> read_value_64(platform::Registry& registry,
                                                       platform::System& system,
                                                       platform::RegRoot root,
                                                       const std::string& key,
                                                       const std::string& name) {
  Registry64Scope scope(registry, system);
  if (!scope.entered()) return std::nullopt;
  return registry.read_value(root, key, name, scope.view());
}

// Writes (creating the key) in the 64-bit view inside the scope (the only view on 32-bit
// Windows); false when the scope cannot be entered (nothing is written) or the write fails.
inline bool write_value_64(platform::Registry& registry, platform::System& system,
                           platform::RegRoot root, const std::string& key, const std::string& name,
                           const platform::RegValue& value) {
  Registry64Scope scope(registry, system);
  return scope.entered() && registry.write_value(root, key, name, value, scope.view());
}

// Deletes a value in the 64-bit view inside the scope; false when the scope cannot be entered.
inline bool delete_value_64(platform::Registry& registry, platform::System& system,
                            platform::RegRoot root, const std::string& key,
                            const std::string& name) {
  Registry64Scope scope(registry, system);
  return scope.entered() && registry.delete_value(root, key, name, scope.view());
}

// Deletes a key in the 64-bit view inside the scope; false when the scope cannot be entered.
inline bool delete_key_64(platform::Registry& registry, platform::System& system,
                          platform::RegRoot root, const std::string& key) {
  Registry64Scope scope(registry, system);
  return scope.entered() && registry.delete_key(root, key, scope.view());
}

// The registry value as text: its bytes up to the first zero byte (texts are stored with their
// terminator). Empty for a missing value.
inline std::string registry_value_text(const std::optional<platform::RegValue>& value) {
  if (!value) return {};
  std::string text(value->data.begin(), value->data.end());
  const auto zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

// Reads a value as text the way the configuration does: inside the 64-bit scope on 64-bit
// Windows, in the only view otherwise. Empty when missing or the scope fails.
inline std::string read_registry_text(platform::Registry& registry, platform::System& system,
                                      platform::RegRoot root, const std::string& key,
                                      const std::string& name) {
  return registry_value_text(read_value_64(registry, system, root, key, name));
}

}  // namespace jev::config
