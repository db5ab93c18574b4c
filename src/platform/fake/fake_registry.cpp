// The in-memory registry of the fake backend. Key paths are GBK and split only at a '\' that
// is not the trail byte of a double-byte character; names compare with ASCII case folded.
#include "platform/fake/fake_registry.h"

#include "platform/fake/fake_system.h"

namespace jev::platform::fake {

// Keeps a registry as one tree of keys per root, made the first time something is created under
// that root. A call turns its key path and view into one physical path, splits that into names and
// walks the tree by folded name, so both views share a single store and differ just in the path
// they reach. Lookups stop at the first missing key, while writes fill in the missing ones. The
// key and value operations also pass through a counter that notices work done while file system
// redirection is off.
struct FakeRegistry::Key {
  std::string name;                                                // as first written
  std::map<std::string, std::unique_ptr<Key>> children;            // by folded name
  std::map<std::string, std::pair<std::string, RegValue>> values;  // folded -> (name, value)
  std::size_t count() const {
    std::size_t n = values.size() + children.size();
    for (const auto& [k, child] : children) n += child->count();
    return n;
  }
};

namespace {

bool lead_byte(unsigned char c) {
  return c >= 0x81 && c <= 0xFE;
}

std::string fold(const std::string& text) {
  std::string out = text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    // The trail byte of a pair is skipped, because it can lie between 'a' and 'z' and changing it
    // would yield another character: 0x81 0x61 stays as it is. A lead byte at the very end has no
    // partner and is kept unchanged.
    if (lead_byte(c) && i + 1 < out.size()) {
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

// Key names of a path; empty names (doubled or outer backslashes) are dropped.
std::vector<std::string> split_key(const std::string& path) {
  std::vector<std::string> names;
  std::string current;
  for (std::size_t i = 0; i < path.size(); ++i) {
    auto c = static_cast<unsigned char>(path[i]);
    if (lead_byte(c) && i + 1 < path.size()) {
      current += path.substr(i, 2);
      ++i;
    } else if (c == '\\') {
      if (!current.empty()) names.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(c);
    }
  }
  if (!current.empty()) names.push_back(current);
  return names;
}

constexpr const char* k_wow_node = "WOW6432Node";

}  // namespace

FakeRegistry::FakeRegistry(const SystemFacts& facts) : facts_(facts) {}
// Defaulted here, where Key is complete: the header just declares it, and destroying the
// unique_ptr members needs the full type.
FakeRegistry::~FakeRegistry() = default;

std::string FakeRegistry::physical_key(RegRoot root, const std::string& key, RegView view) const {
  std::vector<std::string> names = split_key(key);
  bool view_32 =
      view == RegView::view_32 || (view == RegView::default_view && !facts_.is_64bit_process);
  // The size test lets SOFTWARE itself redirect, and the test of the second name stops a path that
  // already holds the node from getting it twice: Software\App becomes Software\WOW6432Node\App,
  // and that result passes through again unchanged.
  if (facts_.is_64bit_windows && view_32 && root == RegRoot::local_machine && !names.empty() &&
      fold(names[0]) == "SOFTWARE" && (names.size() < 2 || fold(names[1]) != fold(k_wow_node))) {
    names.insert(names.begin() + 1, k_wow_node);
  }
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : "\\") + name;
  return out;
}

void FakeRegistry::note_call() {
  if (redirection_disabled) ++calls_while_disabled;
}

// Returns null for a missing key and for a root under which nothing was created yet, and adds
// nothing to the tree. An empty path yields the root's own node.
FakeRegistry::Key* FakeRegistry::find(RegRoot root, const std::string& key, RegView view) {
  auto it = roots_.find(static_cast<std::uint32_t>(root));
  if (it == roots_.end()) return nullptr;
  Key* node = it->second.get();
  for (const auto& name : split_key(physical_key(root, key, view))) {
    auto child = node->children.find(fold(name));
    if (child == node->children.end()) return nullptr;
    node = child->second.get();
  }
  return node;
}

FakeRegistry::Key* FakeRegistry::create(RegRoot root, const std::string& key, RegView view) {
  auto& slot = roots_[static_cast<std::uint32_t>(root)];
  if (!slot) slot = std::make_unique<Key>();
  Key* node = slot.get();
  for (const auto& name : split_key(physical_key(root, key, view))) {
    auto& child = node->children[fold(name)];
    if (!child) {
      child = std::make_unique<Key>();
      child->name = name;
    }
    node = child.get();
  }
  return node;
}

std::optional<RegValue> FakeRegistry::read_value(RegRoot root, const std::string& key,
                                                 const std::string& name, RegView view) {
  note_call();
  Key* node = find(root, key, view);
  if (!node) return std::nullopt;
  auto it = node->values.find(fold(name));
  if (it == node->values.end()) return std::nullopt;
  return it->second.second;
}

bool FakeRegistry::write_value(RegRoot root, const std::string& key, const std::string& name,
                               const RegValue& value, RegView view) {
  note_call();
  Key* node = create(root, key, view);
  auto& slot = node->values[fold(name)];
  if (slot.first.empty()) slot.first = name;
  slot.second = value;
  return true;
}

bool FakeRegistry::delete_value(RegRoot root, const std::string& key, const std::string& name,
                                RegView view) {
  note_call();
  Key* node = find(root, key, view);
  return node && node->values.erase(fold(name)) == 1;
}

bool FakeRegistry::delete_key(RegRoot root, const std::string& key, RegView view) {
  note_call();
  // The last name is removed from its parent's children, which takes the whole subtree with it. In
  // the 32-bit view of 64-bit Windows, deleting HKLM\SOFTWARE removes just its WOW6432Node key, as
  // that is the physical path.
  std::vector<std::string> names = split_key(physical_key(root, key, view));
  if (names.empty()) return false;  // a root itself cannot be deleted
  std::string parent;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) parent += names[i] + "\\";
  // The parent is already physical; look it up in the 64-bit view so it is not moved again.
  Key* node = find(root, parent, RegView::view_64);
  return node && node->children.erase(fold(names.back())) == 1;
}

bool FakeRegistry::create_key(RegRoot root, const std::string& key, RegView view) {
  note_call();
  return create(root, key, view) != nullptr;
}

bool FakeRegistry::key_exists(RegRoot root, const std::string& key, RegView view) {
  note_call();
  return find(root, key, view) != nullptr;
}

std::vector<std::string> FakeRegistry::sub_keys(RegRoot root, const std::string& key,
                                                RegView view) {
  note_call();
  std::vector<std::string> out;
  if (Key* node = find(root, key, view)) {
    for (const auto& [folded, child] : node->children) out.push_back(child->name);
  }
  return out;
}

std::vector<std::string> FakeRegistry::value_names(RegRoot root, const std::string& key,
                                                   RegView view) {
  note_call();
  std::vector<std::string> out;
  if (Key* node = find(root, key, view)) {
    for (const auto& [folded, entry] : node->values) out.push_back(entry.first);
  }
  return out;
}

bool FakeRegistry::disable_fs_redirection(void** saved) {
  ++disable_calls;
  // A scripted result wins over the facts. On failure *saved is left untouched.
  bool ok = disable_result.value_or(facts_.is_64bit_windows && !facts_.is_64bit_process);
  if (ok) {
    // Any non-null token; the caller only hands it back.
    *saved = this;
    redirection_disabled = true;
  }
  return ok;
}

bool FakeRegistry::revert_fs_redirection(void* saved) {
  ++revert_calls;
  bool was = redirection_disabled && saved == this;
  // The flag is cleared even when the token does not match; the result alone tells a matching
  // revert from a stray one.
  redirection_disabled = false;
  return was;
}

std::size_t FakeRegistry::value_count() const {
  std::size_t n = 0;
  // Root nodes do not count themselves: one value written to an empty registry at A\B gives 3, two
  // keys and the value.
  for (const auto& [id, key] : roots_) n += key->count();
  return n;
}

}  // namespace jev::platform::fake
