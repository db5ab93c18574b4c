// remove_installed_items in its fixed order, and what the program's end removes after it.
#include "uninstall/removal.h"

#include <algorithm>
#include <cstdint>

#include "common/gbk_text.h"
#include "common/keyed_record.h"
#include "platform/csidl.h"
#include "ui/ui_names.h"
#include "uninstall/registration.h"
#include "uninstall/registry_path.h"
#include "uninstall/removal_guard.h"
#include "uninstall/shell_helpers.h"
#include "uninstall/uninstall_settings.h"
#include "uninstall/uninstall_wizard_texts.h"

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
constexpr char k_key_kind_created[] = "key";
constexpr double k_version_tolerance = 0.0000001;
// How many of the paths that stayed the completion view names.
constexpr std::size_t k_stayed_shown = 3;

struct Removal {
  explicit Removal(UninstallContext& c)
      : context(c),
        state(c.state),
        platform(c.platform),
        guard(c.platform.system, c.platform.files) {}

  UninstallContext& context;
  config::State& state;
  platform::Platform& platform;
  RemovalGuard guard;
  std::string install_dir;         // argument 1 without trailing backslash ("D:" for a drive root)
  bool install_dir_known = false;  // argument 1 is an absolute path
  std::string own_file;   // the launcher in the install directory: it goes at the program's end
  std::string data_file;  // uninst.dat: it goes last, when nothing else stayed

  void left_over(const std::string& item) { state.uninstall_left_over.push_back(item); }
  void show_status(const std::string& text) { context.main.show_status(text); }
  bool deferred(const std::string& path) const {
    return same_path(path, own_file) || same_path(path, data_file);
  }
};

std::string file_name_of(const std::string& path) {
  const std::size_t cut = path.find_last_of('\\');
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

// The main program's taskbar pin (Windows Vista and later; Vista has no such verb).
void unpin_main_program(Removal& r) {
  if (r.state.main_program_name.empty() || !r.install_dir_known) return;
  double version = 0;
  get_windows_version(r.platform.system, version);
  if (version - 6 < -k_version_tolerance) return;
  invoke_taskbar_verb(r.platform.shell, r.install_dir, r.state.main_program_name, false);
}

// The product's desktop and Quick Launch links. A product name that is empty or holds a path
// names no link of this product.
void remove_product_links(Removal& r) {
  const std::string& product = r.state.product_name;
  if (!is_plain_name(product)) return;
  const std::string quick_launch =
      quick_launch_dir(r.platform.system, r.platform.files) + "\\" + product + k_link_suffix;
  const std::string desktop = r.platform.system.special_folder(platform::k_csidl_desktopdirectory) +
                              "\\" + product + k_link_suffix;
  r.show_status(k_text_deleting_file + quick_launch);
  r.show_status(k_text_deleting_file + desktop);
  remove_link(r, desktop);
  remove_link(r, quick_launch);
}

// The links the settings record. Only link files: anything else in that list was not made by
// the installer.
void remove_shortcut_files(Removal& r) {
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

// One flagged registry line: root and key path, or nothing when it names no root (or only a
// root): then nothing of it was written by this program.
std::optional<std::pair<int, std::string>> registry_line(const std::string& line) {
  if (line == common::k_empty_placeholder) return std::nullopt;
  std::string subkey;
  const int root = parse_registry_path(line, "", false, subkey);
  if (root == k_no_root || registry_item_key(subkey).empty()) return std::nullopt;
  return std::make_pair(root, subkey);
}

// The flagged registry values, each in the view it was written in; then, last item first, the
// keys the installation made for them, once nothing is left in them.
void remove_registry_items(Removal& r) {
  const config::Texts& lines = r.state.uninstall_registry_items;
  const auto view_of = [&](std::size_t i) {
    const config::Texts& views = r.state.uninstall_registry_views;
    return entry_view_of(i < views.size() ? views[i] : std::string());
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto item = registry_line(lines[i]);
    if (!item) continue;
    r.show_status(k_text_deleting_registry + lines[i]);
    if (!delete_registry_item(r.platform, item->first, item->second, view_of(i))) {
      r.left_over(lines[i]);
    }
  }
  const config::Texts& kinds = r.state.uninstall_registry_kinds;
  for (std::size_t i = std::min(lines.size(), kinds.size()); i-- > 0;) {
    const auto item = registry_line(lines[i]);
    if (!item || kinds[i] != k_key_kind_created) continue;
    delete_registry_key(r.platform, item->first, registry_item_key(item->second), view_of(i), true);
  }
}

// One recorded path. Only files inside the install directory: the installer records nothing
// else, so another path was written by hand and stays. The launcher's file and uninst.dat
// wait until everything else went.
void remove_recorded_file(Removal& r, const std::string& path) {
  platform::FileSystem& files = r.platform.files;
  const bool inside = r.install_dir_known && is_usable_path(path) && is_inside(path, r.install_dir);
  if (!inside || r.guard.is_protected(path)) {
    if (is_usable_path(path) && files.exists(path) && !files.is_directory(path)) r.left_over(path);
    return;
  }
  if (r.deferred(path)) return;
  if (!remove_file_at(files, path)) r.left_over(path);
  r.state.install_status_text = k_text_deleting_file + path;
}

// The recorded files, with the progress on the page and the taskbar. An empty entry is skipped
// but counts for the percentage.
void remove_recorded_files(Removal& r) {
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

// The recorded folders, children before parents (a child's path is longer than its parent's).
config::Texts directories_deepest_first(const config::State& state) {
  config::Texts dirs;
  for (const std::string& dir : state.uninstall_directories) {
    if (is_usable_path(dir + "\\")) dirs.push_back(without_trailing_backslashes(dir));
  }
  std::stable_sort(dirs.begin(), dirs.end(), [](const std::string& a, const std::string& b) {
    return comparable_path(a).size() > comparable_path(b).size();
  });
  return dirs;
}

// Removes `dir` when it is an empty folder the guard allows. True when it was removed; an
// empty one that stays is reported when `report`.
bool remove_empty_directory(Removal& r, const std::string& dir, bool report) {
  platform::FileSystem& files = r.platform.files;
  if (r.guard.is_protected(dir) || !files.is_directory(dir) || !is_directory_empty(files, dir)) {
    return false;
  }
  files.remove_directory(dir);
  if (!files.exists(dir)) return true;
  if (report) r.left_over(dir);
  return false;
}

// The folders the installation made that are empty now. One that holds anything, a file of
// the user's or the launcher, stays.
void remove_recorded_directories(Removal& r) {
  for (const std::string& dir : directories_deepest_first(r.state)) {
    if (remove_empty_directory(r, dir, true)) {
      r.state.install_status_text = k_text_deleting_directory + dir;
    }
  }
}

void delete_uninstall_key(Removal& r) {
  const std::string& product = r.state.product_name;
  // An empty name would name the list of installed programs itself rather than this key.
  if (without_trailing_backslashes(product).empty()) return;
  const std::string path = k_uninstall_key + product;
  r.show_status(k_text_deleting_registry + path);
  const EntryView view = r.state.uninstall_key_view == "64"   ? EntryView::view_64
                         : r.state.uninstall_key_view == "32" ? EntryView::default_view
                                                              : EntryView::both;
  if (!delete_registry_key(r.platform, k_root_local_machine, path, view, false)) {
    r.left_over("HKEY_LOCAL_MACHINE\\" + path);
  }
}

// What keeps the product removable goes only when nothing else stayed: the entry in the list
// of installed programs, then uninst.dat (uninst.exe goes at the program's end).
void remove_uninstaller_entry(Removal& r) {
  if (!r.state.uninstall_left_over.empty()) return;
  delete_uninstall_key(r);
  if (!r.state.uninstall_left_over.empty() || r.data_file.empty()) return;
  if (!remove_file_at(r.platform.files, r.data_file)) r.left_over(r.data_file);
}

// The paths the completion view names: the first few that stayed.
std::string stayed_text(const config::Texts& stayed) {
  std::string text = k_text_items_stayed;
  for (std::size_t i = 0; i < stayed.size() && i < k_stayed_shown; ++i) {
    text += "\r\n" + stayed[i];
  }
  if (stayed.size() > k_stayed_shown) text += std::string("\r\n") + k_text_more_stayed;
  return text;
}

// The completion view. The progress value ends at 100 as well, so that the page's timer stops
// copying the last removal status over the completion text. It never says more than was done.
void show_completion(Removal& r) {
  config::State& state = r.state;
  ui::Form& form = r.context.form();
  state.install_progress = 100;
  state.taskbar_progress_value = 100;
  form.set_value(ui::k_progress_bar, 100);
  std::string info =
      state.info_texts[0].empty() ? state.product_name + k_text_uninstalled : state.info_texts[2];
  if (state.uninstall_nothing_found) {
    info = k_text_nothing_found + r.install_dir;
  } else if (!state.uninstall_left_over.empty()) {
    info = stayed_text(state.uninstall_left_over);
  }
  const bool complete = !state.uninstall_nothing_found && state.uninstall_left_over.empty();
  form.set_caption(ui::k_info_label, info);
  form.set_visible(ui::k_uninstall_done_button, true);
  form.set_caption(ui::k_status_label,
                   complete ? k_text_uninstall_done : k_text_uninstall_incomplete);
}

// True when the settings record files of the product and none of them is there: the
// installation is not where the uninstaller looks, and removing its links and registry items
// alone would leave it half removed.
bool nothing_recorded_found(const Removal& r) {
  bool recorded = false;
  for (const std::string& path : r.state.uninstall_paths) {
    // The uninstaller's own files say nothing about where the product is.
    const bool own = r.deferred(path) || (same_path(file_name_of(path), k_file_uninst_ini) &&
                                          is_inside(path, r.install_dir));
    if (path.empty() || own) continue;
    recorded = true;
    if (is_usable_path(path) && r.platform.files.exists(path)) return false;
  }
  return recorded;
}

Removal start_removal(UninstallContext& context) {
  Removal r(context);
  const config::State& state = r.state;
  r.install_dir = without_trailing_backslashes(
      state.uninstall_args.empty() ? std::string() : state.uninstall_args[0]);
  // "D:" is what the launcher passes for the root "D:\".
  r.install_dir_known = is_usable_path(r.install_dir + "\\");
  const std::string own_path =
      state.own_path.empty() ? r.platform.system.own_path() : state.own_path;
  const std::string own_name = file_name_of(own_path);
  if (!r.install_dir_known) return r;
  if (is_plain_name(own_name)) r.own_file = r.install_dir + "\\" + own_name;
  r.data_file = r.install_dir + "\\" + std::string(k_file_uninst_dat);
  return r;
}

}  // namespace

void remove_installed_items(UninstallContext& context) {
  Removal r = start_removal(context);
  if (nothing_recorded_found(r)) {
    r.state.uninstall_nothing_found = true;
    show_completion(r);
    return;
  }
  unpin_main_program(r);
  remove_product_links(r);
  remove_shortcut_files(r);
  remove_registry_items(r);
  context.main.start_taskbar_progress();
  remove_recorded_files(r);
  remove_recorded_directories(r);
  context.main.stop_taskbar_progress();
  remove_uninstaller_entry(r);
  show_completion(r);
}

void remove_after_launcher(UninstallContext& context) {
  const config::State& state = context.state;
  if (!state.uninstall_done || state.uninstall_vetoed || state.uninstall_nothing_found ||
      !state.uninstall_left_over.empty()) {
    return;
  }
  Removal r = start_removal(context);
  if (!r.own_file.empty() && may_delete(r, r.own_file))
    remove_file_at(r.platform.files, r.own_file);
  for (const std::string& dir : directories_deepest_first(r.state)) {
    remove_empty_directory(r, dir, false);
  }
}

}  // namespace jev::uninstall
