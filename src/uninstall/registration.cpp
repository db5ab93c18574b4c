// The registry items with their removal list, the uninstall entry, and the value writer with
// its 64-bit view and its journal.
#include "uninstall/registration.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "common/gbk_text.h"
#include "common/keyed_record.h"
#include "common/split_text.h"
#include "common/text_rules.h"
#include "config/action_records.h"
#include "config/config_value.h"
#include "config/registry_scope.h"
#include "uninstall/registry_journal.h"
#include "uninstall/registry_path.h"
#include "uninstall/uninstall_settings.h"

namespace jev::uninstall {
namespace {

using platform::RegType;

constexpr std::string_view k_qft_install_path = "QFT(%InstallPath%)";
constexpr std::string_view k_install_path_var = "%InstallPath%";
constexpr std::string_view k_type_file = "file";
constexpr std::string_view k_view_64 = "64";
constexpr std::string_view k_kind_key = "key";
constexpr std::uint32_t k_max_dword = std::numeric_limits<std::uint32_t>::max();

// One item of the package's registry file; every field exactly as stored.
struct RegistryItem {
  std::string path;
  std::string type;
  std::string data;
  std::string removal;
  std::string name;
  std::string view;
};

RegistryItem read_item(std::string_view records, int i) {
  const std::string n = std::to_string(i);
  RegistryItem item;
  item.path = common::get_record(records, "REGpath" + n);
  item.type = common::get_record(records, "REGtype" + n);
  item.data = common::get_record(records, "REGdata" + n);
  item.removal = common::get_record(records, "REGoff" + n);
  item.name = common::get_record(records, "REGname" + n);
  item.view = common::get_record(records, "REGws" + n);
  if (item.data == common::k_empty_placeholder) item.data.clear();
  return item;
}

// The value type of a REGtype text; none for "file" and for texts that name no type.
std::optional<RegType> value_type_of(std::string_view type) {
  if (type == "REG_SZ") return RegType::sz;
  if (type == "REG_BINARY") return RegType::binary;
  if (type == "REG_DWORD") return RegType::dword;
  return std::nullopt;
}

// The number a DWORD text starts with, up to its first zero byte; 0 for a non-number. A
// negative number is stored in two's complement, a too large one as the largest DWORD.
std::uint32_t dword_of(std::string_view data) {
  data = data.substr(0, data.find('\0'));
  const std::int64_t number = config::text_to_int64(data);
  if (number > static_cast<std::int64_t>(k_max_dword)) return k_max_dword;
  if (number < std::numeric_limits<std::int32_t>::min()) return 0x80000000u;
  return static_cast<std::uint32_t>(number);
}

platform::RegValue value_of(std::string_view data, RegType type) {
  platform::RegValue value;
  value.type = type;
  if (type == RegType::dword) {
    const std::uint32_t number = dword_of(data);
    for (int shift = 0; shift < 32; shift += 8) {
      value.data.push_back(static_cast<std::uint8_t>(number >> shift));
    }
    return value;
  }
  value.data.assign(data.begin(), data.end());
  value.data.push_back(0);
  return value;
}

// The key path without trailing backslashes, which name no key of their own.
std::string without_trailing_backslash(std::string key) {
  bool is_key = false;
  while (!key.empty()) {
    std::string probe = key;
    split_registry_path(probe, is_key);
    if (!is_key) break;
    key.pop_back();
    is_key = false;
  }
  return key;
}

// Imports one "file" item from a temporary .reg file, waits for the import to end and removes
// the file again, so that the next item cannot overwrite it before it was read.
void import_reg_item(platform::Platform& platform, std::string_view content) {
  const std::string path = platform.files.temp_folder() + k_reg_import_file;
  {
    auto file = platform.files.open(path, platform::Access::write, platform::Share::none,
                                    platform::Disposition::create_always);
    if (!file) return;
    if (!file->write(content.data(), content.size())) {
      file.reset();
      platform.files.remove_file(path);
      return;
    }
  }
  platform.shell.import_reg_file(path);
  platform.files.remove_file(path);
}

// Bytes of the files this installation extracted (each listed file counted once). The entry is
// written after the uninstaller, whose own files the log lists by then: they are not counted.
std::uint64_t extracted_bytes(platform::FileSystem& files, const std::string& log,
                              const std::string& install_path) {
  std::set<std::string> seen;
  for (std::string_view own : {k_file_uninst_exe, k_file_uninst_dat, k_file_uninst_ini}) {
    seen.insert(install_path + "\\" + std::string(own));
  }
  std::uint64_t total = 0;
  for (const std::string& name : common::split_text(log, "\r\n")) {
    if (name.empty() || !seen.insert(name).second) continue;
    auto file = files.open(name, platform::Access::read, platform::Share::read_write,
                           platform::Disposition::open_existing);
    if (!file) continue;
    const std::int64_t size = file->size();
    if (size > 0) total += static_cast<std::uint64_t>(size);
  }
  return total;
}

std::string two_digits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}

struct EntryValue {
  const char* name;
  std::string data;
  RegType type;
};

std::vector<EntryValue> uninstall_entry_values(const config::State& state,
                                               platform::Platform& platform) {
  // Quoted, so that a blank in the install path cannot start another program.
  const std::string uninstaller = "\"" + state.install_path + "\\uninst.exe\"";
  std::vector<EntryValue> values = {
      {"DisplayIcon", state.install_path + "\\" + state.main_program_name, RegType::sz},
      {"DisplayName", state.product_name + " " + state.product_version, RegType::sz},
      {"DisplayVersion", state.product_version, RegType::sz},
      {"UninstallString", uninstaller, RegType::sz},
      {"InstallLocation", state.install_path, RegType::sz},
      {"Publisher", state.company_name, RegType::sz},
  };
  // What the list of installed programs shows besides: size, date, no change or repair, and
  // the unattended uninstall when the package names a background switch.
  const std::uint64_t kib =
      (extracted_bytes(platform.files, state.extracted_files_log, state.install_path) + 1023) /
      1024;
  values.push_back(
      {"EstimatedSize", std::to_string(std::min<std::uint64_t>(kib, k_max_dword)), RegType::dword});
  const platform::CalendarDate today = platform.system.local_date();
  if (today.year > 0) {
    values.push_back({"InstallDate",
                      std::to_string(today.year) + two_digits(today.month) + two_digits(today.day),
                      RegType::sz});
  }
  values.push_back({"NoModify", "1", RegType::dword});
  values.push_back({"NoRepair", "1", RegType::dword});
  const std::string& background_switch = state.switch_texts[2];
  if (!background_switch.empty()) {
    values.push_back({"QuietUninstallString", uninstaller + " " + background_switch, RegType::sz});
  }
  return values;
}

// The removal lines and, line for line, the view each listed item was written in and whether
// writing it made its key.
struct RemovalLists {
  std::string items;
  std::string views;
  std::string kinds;
};

// Writes every item and returns the removal lines. Items whose path names no root or whose
// type is none of the known ones are skipped and not listed: the uninstaller could not find
// them, and writing them with another item's type would store wrong data.
RemovalLists write_items(std::string_view records, platform::Platform& platform,
                         RegistryJournal* journal) {
  const int count = std::clamp(config::text_to_int(common::get_record(records, "num")), 0,
                               config::k_max_record_count);
  RemovalLists removal;
  for (int i = 1; i <= count; ++i) {
    const RegistryItem item = read_item(records, i);
    std::string subkey;
    const bool has_root = parse_registry_path(item.path, item.name, true, subkey) != k_no_root;
    bool created_key = false;
    if (item.type == k_type_file) {
      import_reg_item(platform, item.data);
    } else {
      const std::optional<RegType> type = value_type_of(item.type);
      if (!type || !has_root) continue;
      apply_registry_item(platform, item.path, item.name, item.data, *type, item.view, journal,
                          &created_key);
    }
    if (has_root && common::is_true_text(item.removal)) {
      removal.items += item.path + "\\" + item.name + "\r\n";
      removal.views += std::string(item.view == k_view_64 ? k_view_64 : "") + "\r\n";
      removal.kinds += std::string(created_key ? k_kind_key : "") + "\r\n";
    }
  }
  return removal;
}

// Writes the value inside the 64-bit scope when asked (nothing when it cannot be entered),
// telling the journal first. `created_key` says whether the write made the key.
bool write_value_in_view(platform::Platform& platform, platform::RegRoot root,
                         const std::string& key, const std::string& name,
                         const platform::RegValue& value, bool in_64bit_view,
                         RegistryJournal* journal, bool& created_key) {
  platform::Registry& registry = platform.registry;
  std::optional<config::Registry64Scope> scope;
  platform::RegView view = platform::RegView::default_view;
  if (in_64bit_view) {
    scope.emplace(registry, platform.system);
    if (!scope->entered()) return false;
    view = scope->view();
  }
  const bool creates = !registry.key_exists(root, key, view);
  if (journal) journal->before_write(root, key, name, view, in_64bit_view);
  const bool written = registry.write_value(root, key, name, value, view);
  created_key = creates && written;
  return written;
}

}  // namespace

bool write_registry_value(platform::Platform& platform, int root, const std::string& key_path,
                          const std::string& value_name, std::string_view data, RegType type,
                          const std::string& view, RegistryJournal* journal, bool* created_key) {
  bool made_key = false;
  if (created_key) *created_key = false;
  const std::optional<platform::RegRoot> handle = registry_root_handle(root);
  if (!handle) return false;
  const bool in_64bit_view = platform.system.is_64bit_windows() && view == k_view_64;
  const bool written =
      write_value_in_view(platform, *handle, without_trailing_backslash(key_path), value_name,
                          value_of(data, type), in_64bit_view, journal, made_key);
  if (created_key) *created_key = made_key;
  return written;
}

bool write_registry_value_by_path(platform::Platform& platform, int root,
                                  const std::string& full_path, std::string_view data, RegType type,
                                  const std::string& view, RegistryJournal* journal) {
  std::string key = full_path;
  bool is_key = false;
  const std::string name = split_registry_path(key, is_key);
  return write_registry_value(platform, root, key, name, data, type, view, journal);
}

bool apply_registry_item(platform::Platform& platform, const std::string& path,
                         const std::string& name, std::string_view data, RegType type,
                         const std::string& view, RegistryJournal* journal, bool* created_key) {
  if (created_key) *created_key = false;
  std::string subkey;
  const int root = parse_registry_path(path, name, true, subkey);
  if (root == k_no_root) return false;
  const std::string value_name = name == common::k_empty_placeholder ? std::string() : name;
  return write_registry_value(platform, root, subkey, value_name, data, type, view, journal,
                              created_key);
}

std::string substitute_install_path(std::string_view data, const std::string& install_path) {
  const std::string doubled = common::replace_all(install_path, "\\", "\\\\");
  const std::string once = common::replace_all_bytes(data, k_qft_install_path, doubled);
  return common::replace_all_bytes(once, k_install_path_var, install_path);
}

void write_registry_items(config::State& state, platform::Platform& platform,
                          RegistryJournal* journal) {
  const std::string records = substitute_install_path(
      std::string_view(reinterpret_cast<const char*>(state.registry_data.data()),
                       state.registry_data.size()),
      state.install_path);
  state.registry_data.assign(records.begin(), records.end());
  if (records.empty()) return;
  RemovalLists removal = write_items(records, platform, journal);
  if (state.generate_uninstaller == 1) {
    state.registry_removal_list = std::move(removal.items);
    state.registry_removal_views = std::move(removal.views);
    state.registry_removal_kinds = std::move(removal.kinds);
  }
}

void write_uninstall_entry(const config::State& state, platform::Platform& platform,
                           RegistryJournal* journal) {
  // Without a product name the values would land in the list's own key.
  if (state.generate_uninstaller != 1 || state.product_name.empty()) return;
  const std::string key = std::string(k_uninstall_key) + state.product_name + "\\";
  const std::string view = std::to_string(state.registry_view);
  for (const EntryValue& value : uninstall_entry_values(state, platform)) {
    write_registry_value_by_path(platform, k_root_local_machine, key + value.name, value.data,
                                 value.type, view, journal);
  }
}

}  // namespace jev::uninstall
