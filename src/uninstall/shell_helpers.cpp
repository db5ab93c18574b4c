// Windows version names, taskbar verbs, the Quick Launch folder and directory listings.
#include "uninstall/shell_helpers.h"

#include <cmath>

namespace jev::uninstall {
namespace {

// Turns a version pair into a name through a fixed table, finds a taskbar verb by the caption the
// system itself gives it, picks a Quick Launch folder by testing the disk, and walks directory
// trees depth first. The functions share no mutable state and reach the system only through the
// interfaces passed in, so they can be called in any order.
constexpr double k_version_tolerance = 0.0000001;
constexpr char k_unknown_system[] =
    "\xCE\xB4\xD6\xAA\xB2\xD9\xD7\xF7\xCF\xB5\xCD\xB3";  // 未知操作系统
constexpr char k_quick_launch_tail[] =
    "\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch";
constexpr char k_quick_launch_tail_xp[] =
    "\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch";

struct VersionName {
  double version;
  const char* name;
};

constexpr VersionName k_version_names[] = {
    {5.0, "Windows 2000"},  {5.1, "Windows XP"}, {5.2, "Windows Server 2003"},
    {6.0, "Windows Vista"}, {6.1, "Windows 7"},  {6.2, "Windows 8"},
};

std::string with_backslash(const std::string& directory) {
  if (!directory.empty() && directory.back() == '\\') return directory;
  return directory + "\\";
}

void collect_subdirectories(platform::FileSystem& files, const std::string& directory,
                            bool recursive, std::vector<std::string>& out) {
  const std::string base = with_backslash(directory);
  for (const platform::DirEntry& entry : files.list_directory(base)) {
    if (!entry.is_directory || entry.name == "." || entry.name == "..") continue;
    const std::string path = base + entry.name;
    // A junction or link is listed but not entered: what lies behind it belongs elsewhere.
    const bool link = (entry.attributes & platform::k_attr_reparse_point) != 0;
    if (recursive && !link) collect_subdirectories(files, path, true, out);
    // Added after the recursion, so a folder follows its contents: for a\b below the start, a\b
    // comes before a. Whoever deletes in list order then reaches a parent only after its
    // subdirectories.
    out.push_back(path);
  }
}

}  // namespace

std::string get_windows_version(platform::System& system, double& version) {
  const platform::WindowsVersion v = system.version();
  version = v.major + v.minor / 10.0;
  for (const VersionName& known : k_version_names) {
    // Tenths such as 0.1 have no exact binary form, hence the tolerance instead of ==. Major 6,
    // minor 1 gives 6.1 and "Windows 7"; 10.0 matches no row and gets the unknown name, though
    // version is still set.
    if (std::fabs(version - known.version) < k_version_tolerance) return known.name;
  }
  return k_unknown_system;
}

void invoke_taskbar_verb(platform::Shell& shell, const std::string& folder, const std::string& file,
                         bool pin) {
  // The caption is text in the language of the running Windows, so it is read from shell32.dll by
  // number instead of being spelled out here.
  const std::string caption =
      shell.module_string("shell32.dll", pin ? k_pin_verb_string : k_unpin_verb_string);
  // Without the caption there is no verb to look for (Windows Vista, Wine).
  if (caption.empty() || file.empty()) return;
  shell.invoke_verb(with_backslash(folder) + file, caption);
}

std::string quick_launch_dir(platform::System& system, platform::FileSystem& files) {
  const std::string profile = system.environment("userprofile").value_or("");
  const std::string current = profile + k_quick_launch_tail;
  if (files.is_directory(current)) return current;
  return profile + k_quick_launch_tail_xp;
}

std::vector<std::string> list_subdirectories(platform::FileSystem& files,
                                             const std::string& directory, bool recursive) {
  std::vector<std::string> out;
  // A share path such as \\server\share has no colon and therefore gives an empty list without
  // touching the disk.
  if (directory.find(':') == std::string::npos) return out;
  collect_subdirectories(files, directory, recursive, out);
  return out;
}

bool is_directory_empty(platform::FileSystem& files, const std::string& directory) {
  return files.list_directory(directory).empty();
}

}  // namespace jev::uninstall
