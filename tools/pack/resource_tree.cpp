// Resource directory reading and layout.
//
// Layout (little-endian), offsets relative to the directory's start: a directory is a 16-byte
// table (+12 u16 named entries, +14 u16 id entries) followed by 8-byte entries (u32 name:
// bit 31 set = offset of a u16-length UTF-16 name, else an id; u32 target: bit 31 set =
// offset of a subdirectory, else of a data entry). Three levels: type, name, language. A data
// entry is u32 RVA, u32 size, u32 code page, u32 reserved.
#include "resource_tree.h"

#include <map>
#include <type_traits>

namespace jev::tools {

bool operator<(const ResourceKey& a, const ResourceKey& b) {
  const bool a_named = !a.name.empty();
  const bool b_named = !b.name.empty();
  if (a_named != b_named) return a_named;
  return a_named ? a.name < b.name : a.id < b.id;
}

namespace {

constexpr std::uint32_t k_high_bit = 0x80000000u;
// More resources than this means a directory that points at itself or is otherwise broken.
constexpr std::size_t k_most_items = 65536;

class DirectoryReader {
 public:
  DirectoryReader(std::string_view image, const PeLayout& layout, std::size_t root, std::size_t end)
      : image_(image), layout_(layout), root_(root), end_(end) {}

  bool read(std::vector<ResourceItem>& items, std::string& error) {
    ResourceItem item;
    return walk(0, 0, item, items, error);
  }

 private:
  bool inside(std::size_t offset, std::size_t count) const {
    return offset <= end_ - root_ && count <= end_ - root_ - offset;
  }

  bool key_of(std::uint32_t word, ResourceKey& key) const {
    key = {};
    if ((word & k_high_bit) == 0) {
      key.id = word;
      return true;
    }
    const std::size_t at = word & ~k_high_bit;
    if (!inside(at, 2) || !inside(at + 2, 2u * le16(image_, root_ + at))) return false;
    for (std::uint32_t i = 0, n = le16(image_, root_ + at); i < n; ++i) {
      key.name += static_cast<char16_t>(le16(image_, root_ + at + 2 + 2 * i));
    }
    return !key.name.empty();
  }

  bool data_of(std::size_t at, ResourceItem& item) const {
    if (!inside(at, 16)) return false;
    const std::uint32_t rva = le32(image_, root_ + at);
    const std::uint32_t size = le32(image_, root_ + at + 4);
    const PeSection* s = section_at_rva(layout_, rva);
    if (!s || rva - s->rva > s->raw_size || size > s->raw_size - (rva - s->rva)) return false;
    const std::size_t file = std::size_t{s->raw_offset} + (rva - s->rva);
    if (file > image_.size() || size > image_.size() - file) return false;
    item.data.assign(image_.substr(file, size));
    item.code_page = le32(image_, root_ + at + 8);
    return true;
  }

  bool walk(std::size_t dir, int level, ResourceItem& item, std::vector<ResourceItem>& items,
            std::string& error) {
    if (!inside(dir, 16)) return fail(error);
    const std::uint32_t count = le16(image_, root_ + dir + 12) + le16(image_, root_ + dir + 14);
    if (!inside(dir + 16, 8u * count)) return fail(error);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t entry = root_ + dir + 16 + 8u * i;
      const std::uint32_t word = le32(image_, entry);
      const std::uint32_t target = le32(image_, entry + 4);
      ResourceKey key;
      if (!key_of(word, key)) return fail(error);
      const bool subdirectory = (target & k_high_bit) != 0;
      if (subdirectory != (level < 2)) return fail(error);
      if (level == 0) item.type = key;
      if (level == 1) item.name = key;
      if (level < 2) {
        if (!walk(target & ~k_high_bit, level + 1, item, items, error)) return false;
        continue;
      }
      item.language = key.id;
      if (!key.name.empty() || !data_of(target, item) || items.size() >= k_most_items) {
        return fail(error);
      }
      items.push_back(item);
    }
    return true;
  }

  static bool fail(std::string& error) {
    error = "the image's resource directory is malformed";
    return false;
  }

  std::string_view image_;
  const PeLayout& layout_;
  std::size_t root_;
  std::size_t end_;
};

using Languages = std::map<std::uint32_t, const ResourceItem*>;
using Names = std::map<ResourceKey, Languages>;
using Tree = std::map<ResourceKey, Names>;

std::size_t directory_size(std::size_t entries) {
  return 16 + 8 * entries;
}

template <typename Map>
void directory_header(std::string& out, std::size_t at, const Map& entries) {
  std::uint32_t named = 0;
  if constexpr (!std::is_same_v<typename Map::key_type, std::uint32_t>) {
    for (const auto& [key, unused] : entries) named += key.name.empty() ? 0 : 1;
  }
  store_le16(out, at + 12, named);
  store_le16(out, at + 14, static_cast<std::uint32_t>(entries.size()) - named);
}

void directory_entry(std::string& out, std::size_t dir, std::size_t index, std::uint32_t key,
                     std::uint32_t target) {
  store_le32(out, dir + 16 + 8 * index, key);
  store_le32(out, dir + 20 + 8 * index, target);
}

// Where everything of a laid-out section goes: the root, every type's directory, every
// name's directory, the names, the data entries, the data (in tree order throughout).
struct SectionPlan {
  std::vector<std::size_t> type_dirs, name_dirs, data_at;
  std::map<std::u16string, std::size_t> strings;
  std::size_t entries_at = 0;
  std::size_t size = 0;
};

SectionPlan plan_section(const Tree& tree) {
  SectionPlan plan;
  std::size_t next = directory_size(tree.size());
  for (const auto& [type, names] : tree) {
    plan.type_dirs.push_back(next);
    next += directory_size(names.size());
    if (!type.name.empty()) plan.strings[type.name] = 0;
    for (const auto& [name, languages] : names) {
      if (!name.name.empty()) plan.strings[name.name] = 0;
    }
  }
  std::size_t item_count = 0;
  for (const auto& [type, names] : tree) {
    for (const auto& [name, languages] : names) {
      plan.name_dirs.push_back(next);
      next += directory_size(languages.size());
      item_count += languages.size();
    }
  }
  for (auto& [text, at] : plan.strings) {
    at = next;
    next += 2 + 2 * text.size();
  }
  plan.entries_at = align_up(static_cast<std::uint32_t>(next), 8);
  next = plan.entries_at + 16 * item_count;
  for (const auto& [type, names] : tree) {
    for (const auto& [name, languages] : names) {
      for (const auto& [language, item] : languages) {
        next = align_up(static_cast<std::uint32_t>(next), 8);
        plan.data_at.push_back(next);
        next += item->data.size();
      }
    }
  }
  plan.size = next;
  return plan;
}

void write_directories(std::string& out, const Tree& tree, const SectionPlan& plan,
                       std::uint32_t rva) {
  auto key_word = [&](const ResourceKey& key) {
    return key.name.empty() ? key.id
                            : k_high_bit | static_cast<std::uint32_t>(plan.strings.at(key.name));
  };
  directory_header(out, 0, tree);
  std::size_t t = 0, n = 0, d = 0;
  for (const auto& [type, names] : tree) {
    const std::size_t type_dir = plan.type_dirs[t];
    directory_entry(out, 0, t++, key_word(type), k_high_bit | type_dir);
    directory_header(out, type_dir, names);
    std::size_t ni = 0;
    for (const auto& [name, languages] : names) {
      const std::size_t name_dir = plan.name_dirs[n++];
      directory_entry(out, type_dir, ni++, key_word(name), k_high_bit | name_dir);
      directory_header(out, name_dir, languages);
      std::size_t li = 0;
      for (const auto& [language, item] : languages) {
        const std::size_t entry = plan.entries_at + 16 * d;
        directory_entry(out, name_dir, li++, language, static_cast<std::uint32_t>(entry));
        store_le32(out, entry, rva + static_cast<std::uint32_t>(plan.data_at[d]));
        store_le32(out, entry + 4, static_cast<std::uint32_t>(item->data.size()));
        store_le32(out, entry + 8, item->code_page);
        out.replace(plan.data_at[d++], item->data.size(), item->data);
      }
    }
  }
}

}  // namespace

std::optional<std::vector<ResourceItem>> read_resources(std::string_view image,
                                                        const PeLayout& layout,
                                                        std::string& error) {
  std::vector<ResourceItem> items;
  const auto [rva, size] = data_directory(image, layout, k_directory_resources);
  if (rva == 0) return items;
  const PeSection* s = section_at_rva(layout, rva);
  const std::size_t root = s ? std::size_t{s->raw_offset} + (rva - s->rva) : 0;
  const std::size_t end = s ? std::size_t{s->raw_offset} + s->raw_size : 0;
  if (!s || rva - s->rva >= s->raw_size || end > image.size()) {
    error = "the image's resource directory lies outside its sections";
    return std::nullopt;
  }
  if (!DirectoryReader(image, layout, root, end).read(items, error)) return std::nullopt;
  return items;
}

std::string build_resource_section(std::vector<ResourceItem> items, std::uint32_t rva) {
  Tree tree;
  for (const ResourceItem& item : items) tree[item.type][item.name][item.language] = &item;
  const SectionPlan plan = plan_section(tree);
  std::string out(plan.size, '\0');
  write_directories(out, tree, plan, rva);
  for (const auto& [text, at] : plan.strings) {
    store_le16(out, at, static_cast<std::uint32_t>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) store_le16(out, at + 2 + 2 * i, text[i]);
  }
  return out;
}

}  // namespace jev::tools
