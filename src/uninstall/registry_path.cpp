// Root names and the splitting of registry paths.
#include "uninstall/registry_path.h"

#include <string_view>

#include "common/gbk_text.h"

namespace jev::uninstall {
namespace {

struct RootName {
  std::string_view name;
  platform::RegRoot root;
};

// In index order: index i is element i - 1.
constexpr RootName k_roots[] = {
    {"HKEY_CLASSES_ROOT", platform::RegRoot::classes_root},
    {"HKEY_CURRENT_CONFIG", platform::RegRoot::current_config},
    {"HKEY_CURRENT_USER", platform::RegRoot::current_user},
    {"HKEY_LOCAL_MACHINE", platform::RegRoot::local_machine},
    {"HKEY_USERS", platform::RegRoot::users},
};

// Position of the last backslash that is a character of its own (the trail byte of a GBK
// double-byte character may have the same value); npos when there is none.
std::size_t last_backslash(std::string_view text) {
  std::size_t found = std::string_view::npos;
  for (std::size_t at = 0; at < text.size(); at += common::char_length_at(text, at)) {
    if (text[at] == '\\') found = at;
  }
  return found;
}

bool ends_with_backslash(std::string_view text) {
  return !text.empty() && last_backslash(text) == text.size() - 1;
}

}  // namespace

std::optional<platform::RegRoot> registry_root_handle(int index) {
  if (index < k_root_classes_root || index > k_root_users) return std::nullopt;
  return k_roots[index - 1].root;
}

std::string split_registry_path(std::string& path, bool& is_key) {
  if (ends_with_backslash(path)) {
    is_key = true;
    return {};
  }
  if (is_key) return {};
  const std::size_t cut = last_backslash(path);
  if (cut == std::string::npos) return {};
  std::string name = path.substr(cut + 1);
  path.resize(cut);
  return name;
}

int parse_registry_path(const std::string& path, const std::string& value_name, bool adjust,
                        std::string& subkey) {
  int root = k_no_root;
  for (int i = 0; i < static_cast<int>(std::size(k_roots)); ++i) {
    if (std::string_view(path).starts_with(k_roots[i].name)) {
      root = i + 1;
      break;
    }
  }
  const std::size_t slash = common::find_text(path, "\\");
  subkey = slash == std::string::npos ? std::string() : path.substr(slash + 1);
  if (adjust) {
    const bool ends_with_slash = ends_with_backslash(subkey);
    if (value_name.empty() && !ends_with_slash) subkey += '\\';
    if (!value_name.empty() && ends_with_slash) subkey.pop_back();
  }
  return root;
}

}  // namespace jev::uninstall
