// How the wizard ends the program: at once through the system, and for the uninstaller after
// reporting to its launcher, letting the uninstall remove what the launcher kept in use, and
// removing the run's own work directory. Nothing of the installation is removed here: the
// uninstall decides that, through its guard.
#include <cctype>
#include <cstdlib>

#include "ui/main_form.h"
#include "ui/plugin_texts.h"
#include "ui/ui_names.h"

namespace jev::ui {
namespace {

std::string without_trailing_backslash(std::string path) {
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

// Windows compares paths without regard to ASCII letter case.
bool same_path_ascii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (ca != cb && (ca >= 0x80 || cb >= 0x80 || std::tolower(ca) != std::tolower(cb))) {
      return false;
    }
  }
  return true;
}

bool is_drive_root(const std::string& path) {
  const std::string p = without_trailing_backslash(path);
  return p.size() == 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
}

// A plain folder name: no separators and not a relative step, so that it cannot name a
// folder outside the one it is appended to.
bool is_plain_folder_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\/:") == std::string::npos;
}

// True when `dir` is one folder directly inside temp + "Uninstall\": the work directory the
// launcher copied the uninstaller into. Any other folder may hold the user's own files.
bool is_uninstaller_work_dir(const std::string& temp_folder, const std::string& dir) {
  std::string base = temp_folder;
  if (base.empty()) return false;
  if (base.back() != '\\') base += '\\';
  base += k_uninstall_work_folder;
  const std::string path = without_trailing_backslash(dir);
  if (path.size() <= base.size() || !same_path_ascii(path.substr(0, base.size()), base)) {
    return false;
  }
  return is_plain_folder_name(path.substr(base.size()));
}

// The work directory. Windows does not let a running program delete its own file: a helper of
// the system removes that file, the work directory and the folder above it once this process
// has ended; without the helper they go when the system next starts (when this process may ask
// for it), else the next launcher run clears the work directory before it copies again.
void remove_work_directory(platform::Platform& platform, const std::string& work_dir,
                           const std::string& own_path) {
  platform::FileSystem& files = platform.files;
  delete_directory_tree(files, work_dir);
  const std::string dir = without_trailing_backslash(work_dir);
  const std::string parent = dir.substr(0, dir.find_last_of('\\'));
  if (!files.exists(dir)) {
    if (files.list_directory(parent).empty()) files.remove_directory(parent);
    return;
  }
  // What stays is this program's own file: a helper of the system removes it, the work
  // directory and temp + "Uninstall" (when empty) once this process has ended.
  if (platform.processes.remove_after_exit(dir, parent)) return;
  const auto slash = own_path.find_last_of('\\');
  if (slash != std::string::npos && same_path_ascii(own_path.substr(0, slash), dir) &&
      files.exists(own_path)) {
    files.remove_now_or_at_restart(own_path);
  }
  files.remove_now_or_at_restart(dir);
  // temp + "Uninstall" goes too when nothing but this work directory is (or was) in it.
  const auto entries = files.list_directory(parent);
  if (entries.empty() ||
      (entries.size() == 1 && same_path_ascii(parent + "\\" + entries[0].name, dir))) {
    if (files.is_directory(parent)) files.remove_now_or_at_restart(parent);
  }
}

// A link inside the tree (a junction another program placed in the temporary folder) is
// removed itself; what it names is never emptied.
void delete_contents(platform::FileSystem& files, const std::string& dir) {
  for (const auto& entry : files.list_directory(dir)) {
    const std::string child = dir + "\\" + entry.name;
    if (entry.is_directory && (entry.attributes & platform::k_attr_reparse_point) != 0) {
      files.remove_directory(child);
    } else if (entry.is_directory) {
      delete_contents(files, child);
      files.remove_directory(child);
    } else {
      files.set_attributes(child, platform::k_attr_normal);
      files.remove_file(child);
    }
  }
}

}  // namespace

void delete_directory_tree(platform::FileSystem& files, const std::string& path) {
  const auto first = path.find_first_not_of(' ');
  if (first == std::string::npos) return;
  const std::string dir = without_trailing_backslash(path.substr(first));
  if (dir.empty() || is_drive_root(dir) || !files.is_directory(dir)) return;
  if (files.get_attributes(dir).value_or(0) & platform::k_attr_reparse_point) {
    files.remove_directory(dir);
    return;
  }
  delete_contents(files, dir);
  files.remove_directory(dir);
}

void terminate_process(platform::System& system, int exit_code) {
  system.exit_process(exit_code);
  std::abort();  // not reached: exit_process does not return
}

void MainForm::exit_uninstaller(int exit_code, const std::function<void()>& after_launcher) {
  auto& system = platform_.system;
  if (system.launcher_linked()) {
    // The launcher ends with this code; uninst.exe can only go once its process is gone.
    system.report_to_launcher(exit_code);
    system.wait_for_launcher(k_launcher_wait_ms);
  }
  if (after_launcher) after_launcher();
  const std::string own_path = state_.own_path.empty() ? system.own_path() : state_.own_path;
  // The configuration directory lies in the work directory and goes with it.
  if (is_uninstaller_work_dir(platform_.files.temp_folder(), state_.run_dir)) {
    remove_work_directory(platform_, state_.run_dir, own_path);
  }
  // The plug-in folder, made at start-up, goes when nothing is in it (a loaded plug-in stays).
  platform::FileSystem& files = platform_.files;
  const std::string plugins = files.temp_folder() + std::string(k_plugin_folder_name);
  if (files.is_directory(plugins) && files.list_directory(plugins).empty()) {
    files.remove_directory(plugins);
  }
  terminate_process(system, exit_code);
}

}  // namespace jev::ui
