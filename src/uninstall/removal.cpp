// remove_installed_items in its fixed order, and the registry deletion it uses.
#include "uninstall/removal.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "common/gbk_text.h"
#include "common/keyed_record.h"
#include "common/split_text.h"
#include "config/action_records.h"
#include "config/config_value.h"
#include "config/ini_file.h"
#include "config/registry_scope.h"
#include "platform/csidl.h"
#include "ui/ui_names.h"
#include "uninstall/registration.h"
#include "uninstall/registry_path.h"
#include "uninstall/removal_guard.h"
#include "uninstall/shell_helpers.h"
#include "uninstall/uninstall_settings.h"

namespace jev::uninstall {
namespace {

constexpr char k_text_deleting_file[] = "\xC9\xBE\xB3\xFD\xCE\xC4\xBC\xFE: ";       // 删除文件:
constexpr char k_text_deleting_directory[] = "\xC9\xBE\xB3\xFD\xC4\xBF\xC2\xBC: ";  // 删除目录:
constexpr char k_text_deleting_registry[] =
    "\xC9\xBE\xB3\xFD\xD7\xA2\xB2\xE1\xCF\xEE: ";  // 删除注册项:
constexpr char k_text_uninstalled[] =
    "\xD2\xD1\xCD\xEA\xB3\xC9\xD0\xB6\xD4\xD8\xA3\xAC\xC7\xEB\xB5\xE3\xCD\xEA\xB3\xC9\xB0\xB4\xC5"
    "\xA5~";  // 已完成卸载，请点完成按钮~
constexpr char k_text_uninstall_done[] = "\xD0\xB6\xD4\xD8\xCD\xEA\xB3\xC9\xA3\xA1";  // 卸载完成！
constexpr char k_link_suffix[] = ".lnk";
constexpr char k_all_users_programs[] = "ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\";
constexpr double k_version_tolerance = 0.0000001;

// ---------------------------------------------------------------- registry items

// Where one registry item lives: the value `value_name` of key `value_key`, and the key `key`
// (none when the item is a key's default value).
struct ItemPath {
  std::string value_key;
  std::string value_name;
  std::optional<std::string> key;
};

// Position of the last backslash that is a character of its own; npos when there is none.
std::size_t last_backslash(std::string_view text) {
  std::size_t found = std::string_view::npos;
  for (std::size_t at = 0; at < text.size(); at += common::char_length_at(text, at)) {
    if (text[at] == '\\') found = at;
  }
  return found;
}

std::string without_trailing_backslashes(std::string path) {
  while (!path.empty() && last_backslash(path) == path.size() - 1) path.pop_back();
  return path;
}

// nullopt when the path names a root (nothing of it may be deleted).
std::optional<ItemPath> item_path_of(const std::string& path) {
  const std::string whole = without_trailing_backslashes(path);
  if (whole.empty()) return std::nullopt;
  const std::size_t cut = last_backslash(whole);
  const std::string parent = cut == std::string::npos ? std::string() : whole.substr(0, cut);
  const std::string last = cut == std::string::npos ? whole : whole.substr(cut + 1);
  // The removal line of a key's default value ends in the placeholder its name was stored as.
  if (last == common::k_empty_placeholder) {
    const std::string key = without_trailing_backslashes(parent);
    if (key.empty()) return std::nullopt;
    return ItemPath{key, {}, std::nullopt};
  }
  return ItemPath{parent, last, whole};
}

bool delete_in_view(platform::Registry& registry, platform::RegRoot root, const ItemPath& item,
                    platform::RegView view) {
  bool gone = true;
  if (registry.read_value(root, item.value_key, item.value_name, view)) {
    registry.delete_value(root, item.value_key, item.value_name, view);
    gone = !registry.read_value(root, item.value_key, item.value_name, view);
  }
  if (item.key && registry.key_exists(root, *item.key, view)) {
    // A key that still has subkeys holds more than this item: it stays.
    if (registry.sub_keys(root, *item.key, view).empty()) {
      registry.delete_key(root, *item.key, view);
    }
    if (registry.key_exists(root, *item.key, view)) gone = false;
  }
  return gone;
}

bool delete_in_64bit_view(platform::Platform& platform, platform::RegRoot root,
                          const ItemPath& item) {
  config::Registry64Scope scope(platform.registry, platform.system);
  if (!scope.entered()) return false;
  return delete_in_view(platform.registry, root, item, scope.view());
}

// ---------------------------------------------------------------- the removal run

struct Removal {
  UninstallContext& context;
  config::State& state;
  platform::Platform& platform;
  RemovalGuard guard;
  std::string install_dir;  // argument 1 without trailing backslash
  std::string own_file;     // the running program's name in the install directory
  // Argument 1 is an absolute path: recorded files inside it may go.
  bool install_dir_known = false;
  // The install directory may be cleaned up as well: no folder the guard protects.
  bool install_dir_usable = false;

  void left_over(const std::string& item) { state.uninstall_left_over.push_back(item); }
  void show_status(const std::string& text) { context.main.show_status(text); }
};

std::string argument(const config::State& state, std::size_t index) {
  return index < state.uninstall_args.size() ? state.uninstall_args[index] : std::string();
}

std::string file_name_of(const std::string& path) {
  const std::size_t cut = last_backslash(path);
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A path the removal may delete as a file: usable and not a protected folder.
bool may_delete(const Removal& r, const std::string& path) {
  return is_usable_path(path) && !r.guard.is_protected(path);
}

// Removes a file, clearing read-only, hidden and system first. True when no file stays there
// (one that was not there counts as gone). A directory at the path is left alone.
bool remove_file_at(platform::FileSystem& files, const std::string& path) {
  if (!files.exists(path)) return true;
  if (files.is_directory(path)) return true;
  files.set_attributes(path, platform::k_attr_archive);
  files.remove_file(path);
  return !files.exists(path);
}

// A link file of the removal's own naming or of the settings.
void remove_link(Removal& r, const std::string& path) {
  if (!may_delete(r, path)) return;
  if (!remove_file_at(r.platform.files, path)) r.left_over(path);
}

// Deletes a directory with everything below it. A junction or link inside is removed as a link,
// never entered.
void remove_tree(platform::FileSystem& files, const std::string& dir) {
  for (const platform::DirEntry& entry : files.list_directory(dir)) {
    const std::string child = dir + "\\" + entry.name;
    if (entry.is_directory && (entry.attributes & platform::k_attr_reparse_point) == 0) {
      remove_tree(files, child);
    } else if (entry.is_directory) {
      files.remove_directory(child);
    } else {
      files.set_attributes(child, platform::k_attr_archive);
      files.remove_file(child);
    }
  }
  files.remove_directory(dir);
}

void remove_folder_tree(Removal& r, const std::string& dir) {
  platform::FileSystem& files = r.platform.files;
  if (!may_delete(r, dir) || !files.is_directory(dir)) return;
  const std::uint32_t attributes = files.get_attributes(dir).value_or(0);
  if ((attributes & platform::k_attr_reparse_point) != 0) {
    files.remove_directory(dir);
  } else {
    remove_tree(files, dir);
  }
  if (files.exists(dir)) r.left_over(dir);
}

// The main program's taskbar pin (Windows Vista and later; Vista has no such verb).
void unpin_main_program(Removal& r) {
  if (r.state.main_program_name.empty() || r.install_dir.empty()) return;
  double version = 0;
  get_windows_version(r.platform.system, version);
  if (version - 6 < -k_version_tolerance) return;
  invoke_taskbar_verb(r.platform.shell, r.install_dir, r.state.main_program_name, false);
}

void delete_uninstall_key(Removal& r) {
  const std::string path = k_uninstall_key + r.state.product_name;
  const EntryView view = r.state.uninstall_key_view == "64"   ? EntryView::view_64
                         : r.state.uninstall_key_view == "32" ? EntryView::default_view
                                                              : EntryView::both;
  if (!delete_registry_item(r.platform, k_root_local_machine, path, view)) {
    r.left_over("HKEY_LOCAL_MACHINE\\" + path);
  }
}

// The product's desktop and Quick Launch links and the uninstall key. A product name that is
// empty or holds a path names no link of this product; an empty one names the list of installed
// programs itself rather than this product's key.
void remove_product_links_and_key(Removal& r) {
  const std::string& product = r.state.product_name;
  const bool named = is_plain_name(product);
  const bool has_key = !without_trailing_backslashes(product).empty();
  const std::string quick_launch =
      quick_launch_dir(r.platform.system, r.platform.files) + "\\" + product + k_link_suffix;
  const std::string desktop = r.platform.system.special_folder(platform::k_csidl_desktopdirectory) +
                              "\\" + product + k_link_suffix;
  if (named) {
    r.show_status(k_text_deleting_file + quick_launch);
    r.show_status(k_text_deleting_file + desktop);
  }
  if (has_key) r.show_status(std::string(k_text_deleting_registry) + k_uninstall_key + product);
  if (named) remove_link(r, desktop);
  if (has_key) delete_uninstall_key(r);
  if (named) remove_link(r, quick_launch);
}

// The links the settings record. Only link files: anything else in that list was not made by
// the installer.
void remove_shortcut_files(Removal& r) {
  read_uninstall_shortcut_files(r.state, r.platform.files);
  for (const std::string& file : r.state.uninstall_shortcut_files) {
    if (file.empty()) continue;
    r.show_status(k_text_deleting_file + file);
    const bool is_link = common::ascii_lower(file).ends_with(k_link_suffix);
    if (is_link) {
      remove_link(r, file);
    } else if (is_usable_path(file) && r.platform.files.exists(file)) {
      r.left_over(file);
    }
  }
}

// The product's folder in the user's and in the all-users Start menu.
void remove_start_menu_folders(Removal& r) {
  const std::string& product = r.state.product_name;
  const std::string programs = r.platform.system.special_folder(platform::k_csidl_programs);
  if (!is_plain_name(product) || !is_absolute_path(programs)) return;
  const std::string own_group = programs + "\\" + product;
  r.show_status(k_text_deleting_directory + own_group);
  remove_folder_tree(r, own_group);
  remove_folder_tree(r, programs.substr(0, 3) + k_all_users_programs + product);
}

// The flagged registry entries, each in the view it was written in.
void remove_registry_items(Removal& r) {
  const config::Texts& lines = r.state.uninstall_registry_items;
  const config::Texts& views = r.state.uninstall_registry_views;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line == common::k_empty_placeholder) continue;
    std::string subkey;
    const int root = parse_registry_path(line, "", false, subkey);
    // A line that names no root, or only a root, has nothing this program wrote.
    if (root == k_no_root || !item_path_of(subkey)) continue;
    r.show_status(k_text_deleting_registry + line);
    const EntryView view = entry_view_of(i < views.size() ? views[i] : std::string());
    if (!delete_registry_item(r.platform, root, subkey, view)) r.left_over(line);
  }
}

// One recorded path. Only files inside the install directory: the installer records nothing
// else, so another path was written by hand and stays. The running program's own file is the
// launcher's, which is still waiting for this run: it goes at the end of the program.
void remove_recorded_file(Removal& r, const std::string& path) {
  platform::FileSystem& files = r.platform.files;
  const bool inside = r.install_dir_known && is_usable_path(path) && is_inside(path, r.install_dir);
  if (!inside || r.guard.is_protected(path)) {
    if (is_usable_path(path) && files.exists(path) && !files.is_directory(path)) r.left_over(path);
    return;
  }
  if (!remove_file_at(files, path) && !same_path(path, r.own_file)) r.left_over(path);
  r.state.install_status_text = k_text_deleting_file + path;
}

// The recorded files, with the progress on the page and the taskbar. An empty entry is skipped
// but counts for the percentage.
void remove_recorded_files(Removal& r) {
  r.context.main.start_taskbar_progress();
  const config::Texts& paths = r.state.uninstall_paths;
  const auto count = static_cast<std::int64_t>(paths.size());
  for (std::int64_t position = 1; position <= count; ++position) {
    const std::string& path = paths[static_cast<std::size_t>(position - 1)];
    if (path.empty()) continue;
    r.platform.pump.pump_pending();
    const int percent = static_cast<int>(position * 100 / count);
    r.state.install_progress = percent;
    r.state.taskbar_progress_value = percent;
    remove_recorded_file(r, path);
  }
}

// Removes `dir` when it is empty; an empty one that stays is reported. True when it was empty.
bool remove_empty_directory(Removal& r, const std::string& dir) {
  platform::FileSystem& files = r.platform.files;
  if (r.guard.is_protected(dir) || !is_directory_empty(files, dir)) return false;
  files.remove_directory(dir);
  if (files.exists(dir)) r.left_over(dir);
  return true;
}

// The directories the removal left empty, children before parents, the own file and the
// install directory itself.
void remove_empty_directories(Removal& r) {
  if (!r.install_dir_usable) return;
  for (const std::string& dir : list_subdirectories(r.platform.files, r.install_dir, true)) {
    if (remove_empty_directory(r, dir)) {
      r.state.install_status_text = k_text_deleting_directory + dir;
    }
  }
  if (!r.own_file.empty()) remove_file_at(r.platform.files, r.own_file);
  for (const std::string& dir : list_subdirectories(r.platform.files, r.install_dir, false)) {
    remove_empty_directory(r, dir);
  }
  remove_empty_directory(r, r.install_dir);
}

// The completion view. The progress value ends at 100 as well, so that the page's timer stops
// copying the last removal status over the completion text.
void show_completion(Removal& r) {
  config::State& state = r.state;
  ui::Form& form = r.context.form();
  state.install_progress = 100;
  state.taskbar_progress_value = 100;
  form.set_value(ui::k_progress_bar, 100);
  form.set_caption(ui::k_info_label, state.info_texts[0].empty()
                                         ? state.product_name + k_text_uninstalled
                                         : state.info_texts[2]);
  form.set_visible(ui::k_uninstall_done_button, true);
  form.set_caption(ui::k_status_label, k_text_uninstall_done);
}

Removal start_removal(UninstallContext& context) {
  Removal r{context,
            context.state,
            context.platform,
            RemovalGuard(context.platform.system, context.platform.files),
            {},
            {},
            false,
            false};
  const std::string argument_1 = argument(r.state, 0);
  r.install_dir = without_trailing_backslashes(argument_1);
  // "C:\" is absolute, "C:" is not: the check takes the argument as given.
  r.install_dir_known = is_usable_path(argument_1);
  r.install_dir_usable = r.install_dir_known && !r.guard.is_protected(r.install_dir);
  const std::string own_path =
      r.state.own_path.empty() ? r.platform.system.own_path() : r.state.own_path;
  const std::string own_name = file_name_of(own_path);
  if (r.install_dir_known && is_plain_name(own_name)) r.own_file = r.install_dir + "\\" + own_name;
  return r;
}

}  // namespace

EntryView entry_view_of(std::string_view text) {
  return text == "64" ? EntryView::view_64 : EntryView::default_view;
}

bool delete_registry_item(platform::Platform& platform, int root, const std::string& path,
                          EntryView view) {
  const std::optional<platform::RegRoot> handle = registry_root_handle(root);
  const std::optional<ItemPath> item = item_path_of(path);
  if (!handle || !item) return false;
  switch (view) {
    case EntryView::view_64:
      return delete_in_64bit_view(platform, *handle, *item);
    case EntryView::both: {
      const bool gone_64 = delete_in_64bit_view(platform, *handle, *item);
      const bool gone_default =
          delete_in_view(platform.registry, *handle, *item, platform::RegView::default_view);
      return gone_64 && gone_default;
    }
    case EntryView::default_view:
      break;
  }
  return delete_in_view(platform.registry, *handle, *item, platform::RegView::default_view);
}

void read_uninstall_shortcut_files(config::State& state, platform::FileSystem& files) {
  state.uninstall_shortcut_files.clear();
  const std::string work_dir = without_trailing_backslashes(argument(state, 1));
  // Without a work directory the path would name a file at the root of the current drive.
  if (!is_usable_path(work_dir)) return;
  const config::IniFile ini =
      config::IniFile::load(files, work_dir + "\\" + std::string(k_file_uninst_ini));
  const int count = std::clamp(config::read_ini_int(ini, k_section_uninstall, k_key_shortcut_count),
                               0, config::k_max_record_count);
  for (int n = 1; n <= count; ++n) {
    const std::string value =
        ini.value(k_section_uninstall, config::numbered_key(k_key_shortcut_prefix, n));
    for (std::string& file : common::split_text(value, ",")) {
      state.uninstall_shortcut_files.push_back(std::move(file));
    }
  }
}

void remove_installed_items(UninstallContext& context) {
  Removal r = start_removal(context);
  unpin_main_program(r);
  remove_product_links_and_key(r);
  remove_shortcut_files(r);
  remove_start_menu_folders(r);
  remove_registry_items(r);
  remove_recorded_files(r);
  remove_empty_directories(r);
  context.main.stop_taskbar_progress();
  show_completion(r);
}

}  // namespace jev::uninstall
