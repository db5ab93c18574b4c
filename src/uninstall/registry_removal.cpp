// The registry deletions of the uninstall, in the 64-bit scope where an entry asks for it.
#include "uninstall/registry_removal.h"

#include <optional>

#include "common/gbk_text.h"
#include "common/keyed_record.h"
#include "config/registry_scope.h"
#include "uninstall/registry_path.h"
#include "uninstall/removal_guard.h"

namespace jev::uninstall {
namespace {

// The value `name` of key `key`.
struct ItemPath {
  std::string key;
  std::string name;
};

// Position of the last backslash that is a character of its own; npos when there is none.
std::size_t last_backslash(std::string_view text) {
  std::size_t found = std::string_view::npos;
  for (std::size_t at = 0; at < text.size(); at += common::char_length_at(text, at)) {
    if (text[at] == '\\') found = at;
  }
  return found;
}

// nullopt when the path names a root, or a value of a root.
std::optional<ItemPath> item_path_of(const std::string& path) {
  const std::string whole = without_trailing_backslashes(path);
  const std::size_t cut = last_backslash(whole);
  if (whole.empty() || cut == std::string::npos) return std::nullopt;
  const std::string key = without_trailing_backslashes(whole.substr(0, cut));
  if (key.empty()) return std::nullopt;
  const std::string last = whole.substr(cut + 1);
  // The removal line of a key's default value ends in the placeholder its name was stored as.
  return ItemPath{key, last == common::k_empty_placeholder ? std::string() : last};
}

bool delete_value_in(platform::Registry& registry, platform::RegRoot root, const ItemPath& item,
                     platform::RegView view) {
  if (!registry.read_value(root, item.key, item.name, view)) return true;
  registry.delete_value(root, item.key, item.name, view);
  return !registry.read_value(root, item.key, item.name, view);
}

bool delete_key_in(platform::Registry& registry, platform::RegRoot root, const std::string& key,
                   platform::RegView view, bool only_when_empty) {
  if (!registry.key_exists(root, key, view)) return true;
  // A key that holds more than this installation put there stays.
  if (!registry.sub_keys(root, key, view).empty()) return false;
  if (only_when_empty && !registry.value_names(root, key, view).empty()) return false;
  registry.delete_key(root, key, view);
  return !registry.key_exists(root, key, view);
}

// Runs `action` with the view an entry of `view` lives in; both views for EntryView::both.
template <typename Action>
bool in_entry_view(platform::Platform& platform, EntryView view, Action action) {
  const auto in_64bit_view = [&] {
    config::Registry64Scope scope(platform.registry, platform.system);
    return scope.entered() && action(scope.view());
  };
  switch (view) {
    case EntryView::view_64:
      return in_64bit_view();
    case EntryView::both: {
      const bool gone_64 = in_64bit_view();
      return action(platform::RegView::default_view) && gone_64;
    }
    case EntryView::default_view:
      break;
  }
  return action(platform::RegView::default_view);
}

}  // namespace

EntryView entry_view_of(std::string_view text) {
  return text == "64" ? EntryView::view_64 : EntryView::default_view;
}

std::string registry_item_key(const std::string& path) {
  const std::optional<ItemPath> item = item_path_of(path);
  return item ? item->key : std::string();
}

bool delete_registry_item(platform::Platform& platform, int root, const std::string& path,
                          EntryView view) {
  const std::optional<platform::RegRoot> handle = registry_root_handle(root);
  const std::optional<ItemPath> item = item_path_of(path);
  if (!handle || !item) return false;
  return in_entry_view(platform, view, [&](platform::RegView in) {
    return delete_value_in(platform.registry, *handle, *item, in);
  });
}

bool delete_registry_key(platform::Platform& platform, int root, const std::string& key,
                         EntryView view, bool only_when_empty) {
  const std::optional<platform::RegRoot> handle = registry_root_handle(root);
  const std::string name = without_trailing_backslashes(key);
  if (!handle || name.empty()) return false;
  return in_entry_view(platform, view, [&](platform::RegView in) {
    return delete_key_in(platform.registry, *handle, name, in, only_when_empty);
  });
}

}  // namespace jev::uninstall
