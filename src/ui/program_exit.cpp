// How the wizard ends the program: at once through the system, and for the uninstaller after
// removing its own temporary folders. Only folders the uninstaller itself owns are removed.
#include <cctype>
#include <cstdlib>

#include "ui/main_form.h"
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

void delete_contents(platform::FileSystem& files, const std::string& dir) {
  for (const auto& entry : files.list_directory(dir)) {
    const std::string child = dir + "\\" + entry.name;
    if (entry.is_directory) {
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
  delete_contents(files, dir);
  files.remove_directory(dir);
}

void terminate_process(platform::System& system, int exit_code) {
  system.exit_process(exit_code);
  std::abort();  // not reached: exit_process does not return
}

void MainForm::exit_uninstaller(int exit_code) {
  const std::string temp = platform_.files.temp_folder();
  // An empty or path-like product name would name the temporary folder itself or a folder
  // outside it.
  if (is_plain_folder_name(state_.product_name)) {
    delete_directory_tree(platform_.files, temp + state_.product_name);
  }
  if (is_uninstaller_work_dir(temp, state_.run_dir)) {
    delete_directory_tree(platform_.files, state_.run_dir);
  }
  terminate_process(platform_.system, exit_code);
}

}  // namespace jev::ui
