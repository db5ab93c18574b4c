// Path checks of the removal and the folders it never deletes.
#include "uninstall/removal_guard.h"

#include "common/gbk_text.h"
#include "platform/csidl.h"

namespace jev::uninstall {
namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The components of a path between separators, never split inside a double-byte character.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t at = 0; at < path.size(); at += common::char_length_at(path, at)) {
    if (!is_separator(path[at])) continue;
    out.push_back(path.substr(start, at - start));
    start = at + 1;
  }
  out.push_back(path.substr(start));
  return out;
}

// True when `prefix` is followed in `path` by a backslash that is a character of its own.
bool continues_with_separator(std::string_view path, std::string_view prefix) {
  if (prefix.empty() || path.size() <= prefix.size() + 1 || !path.starts_with(prefix)) {
    return false;
  }
  std::size_t at = 0;
  while (at < prefix.size()) at += common::char_length_at(path, at);
  return at == prefix.size() && path[at] == '\\';
}

bool only_dots_and_blanks(std::string_view text) {
  return !text.empty() && text.find_first_not_of(". ") == std::string_view::npos;
}

// "x:" or "\\server" or "\\server\share" in comparable form.
bool is_root(std::string_view path) {
  if (path.size() == 2 && is_ascii_letter(path[0]) && path[1] == ':') return true;
  if (!path.starts_with("\\\\")) return false;
  const std::size_t server_end = path.find('\\', 2);
  if (server_end == std::string_view::npos) return true;
  return path.find('\\', server_end + 1) == std::string_view::npos;
}

// The shell folders of csidl.h: all of them are the system's, none belongs to a program.
constexpr int k_system_folders[] = {
    platform::k_csidl_desktop,
    platform::k_csidl_programs,
    platform::k_csidl_personal,
    platform::k_csidl_favorites,
    platform::k_csidl_startup,
    platform::k_csidl_recent,
    platform::k_csidl_sendto,
    platform::k_csidl_startmenu,
    platform::k_csidl_desktopdirectory,
    platform::k_csidl_fonts,
    platform::k_csidl_templates,
    platform::k_csidl_common_startmenu,
    platform::k_csidl_common_programs,
    platform::k_csidl_common_startup,
    platform::k_csidl_common_desktopdirectory,
    platform::k_csidl_appdata,
    platform::k_csidl_local_appdata,
    platform::k_csidl_common_appdata,
    platform::k_csidl_windows,
    platform::k_csidl_system,
    platform::k_csidl_program_files,
    platform::k_csidl_profile,
    platform::k_csidl_systemx86,
    platform::k_csidl_program_filesx86,
    platform::k_csidl_program_files_common,
    platform::k_csidl_common_documents,
};

constexpr const char* k_system_variables[] = {
    "USERPROFILE",
    "ProgramFiles",
    "ProgramFiles(x86)",
    "ProgramW6432",
    "CommonProgramFiles",
    "SystemRoot",
    "windir",
    "ProgramData",
    "ALLUSERSPROFILE",
    "PUBLIC",
    "APPDATA",
    "LOCALAPPDATA",
    "TEMP",
    "TMP",
};

// Where the removal looks for the all-users Start menu: the drive of the user's Programs
// folder and this path.
constexpr char k_all_users_programs[] = "ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";

}  // namespace

bool is_absolute_path(std::string_view path) {
  if (path.size() >= 3 && is_ascii_letter(path[0]) && path[1] == ':' && is_separator(path[2])) {
    return true;
  }
  return path.size() >= 3 && is_separator(path[0]) && is_separator(path[1]);
}

bool has_relative_step(std::string_view path) {
  std::vector<std::string_view> parts = components(path);
  // "\\?\" and "\\.\" open a path of their own; the single dot there is no step.
  if (parts.size() > 3 && parts[0].empty() && parts[1].empty() &&
      (parts[2] == "?" || parts[2] == ".")) {
    parts.erase(parts.begin(), parts.begin() + 3);
  }
  for (std::string_view part : parts) {
    if (only_dots_and_blanks(part)) return true;
  }
  return false;
}

bool is_usable_path(std::string_view path) {
  return is_absolute_path(path) && !has_relative_step(path);
}

bool is_plain_name(std::string_view name) {
  if (name.empty() || only_dots_and_blanks(name)) return false;
  for (std::size_t at = 0; at < name.size(); at += common::char_length_at(name, at)) {
    if (is_separator(name[at]) || name[at] == ':') return false;
  }
  return true;
}

std::string comparable_path(std::string_view path) {
  std::string out = common::ascii_lower(path);
  for (std::size_t at = 0; at < out.size(); at += common::char_length_at(out, at)) {
    if (out[at] == '/') out[at] = '\\';
  }
  if (out.starts_with("\\\\?\\unc\\")) {
    out.erase(2, 6);
  } else if (out.starts_with("\\\\?\\") || out.starts_with("\\\\.\\")) {
    out.erase(0, 4);
  }
  // Trailing backslashes, each a character of its own (a trail byte may have its value).
  return without_trailing_backslashes(std::move(out));
}

std::string without_trailing_backslashes(std::string path) {
  while (!path.empty()) {
    std::size_t last = 0;
    for (std::size_t at = 0; at < path.size(); at += common::char_length_at(path, at)) last = at;
    if (last != path.size() - 1 || path[last] != '\\') break;
    path.pop_back();
  }
  return path;
}

bool is_inside(std::string_view path, std::string_view directory) {
  return continues_with_separator(comparable_path(path), comparable_path(directory));
}

bool same_path(std::string_view a, std::string_view b) {
  return comparable_path(a) == comparable_path(b);
}

RemovalGuard::RemovalGuard(platform::System& system, platform::FileSystem& files) {
  // Every folder the system names; the lists below stay for a system that names fewer.
  for (const std::string& folder : system.known_folders()) add(folder);
  for (int csidl : k_system_folders) add(system.special_folder(csidl));
  for (const char* name : k_system_variables) add(system.environment(name).value_or(""));
  const std::string windows = system.windows_directory();
  add(windows);
  add(windows + "\\System32");
  add(windows + "\\SysWOW64");
  add(files.temp_folder());
  const std::string programs = system.special_folder(platform::k_csidl_programs);
  if (programs.size() >= 3) add(programs.substr(0, 3) + k_all_users_programs);
}

void RemovalGuard::add(const std::string& folder) {
  if (!is_absolute_path(folder)) return;
  folders_.push_back(comparable_path(folder));
}

bool RemovalGuard::is_protected(std::string_view path) const {
  const std::string p = comparable_path(path);
  if (p.empty() || is_root(p)) return true;
  for (const std::string& folder : folders_) {
    if (folder == p) return true;
    if (continues_with_separator(folder, p)) return true;
  }
  return false;
}

}  // namespace jev::uninstall
