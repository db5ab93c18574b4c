// System facts of the fake backend and their defaults: the folders and variables of a
// Windows 7 installation, with the program files folders as the process's bitness sees them.
#include "platform/fake/fake_system.h"

#include "platform/csidl.h"

namespace jev::platform::fake {
namespace {

// Builds a consistent set of Windows folders and variables from a few facts, then answers system
// calls out of that struct. FakeSystem holds the facts by reference, so a change a test makes
// later shows in the next answer. Names are matched without ASCII case: resource types are folded
// on storing and on lookup, environment names during the search. Time is a counter moved by
// sleeping, and the launcher calls and the exit leave entries in an optional journal that shows
// their order.
std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

// Set user_name, windows_directory and the two bitness flags before calling this, since the paths
// are computed once from them. It replaces environment, special_folders and known_folders, so a
// test's own entries go in afterwards.
void SystemFacts::set_defaults() {
  const std::string profile = "C:\\Users\\" + user_name;
  const std::string roaming = profile + "\\AppData\\Roaming";
  const std::string local = profile + "\\AppData\\Local";
  const std::string start_menu = roaming + "\\Microsoft\\Windows\\Start Menu";
  const std::string common_start = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu";
  const std::string x86_files = is_64bit_windows ? "C:\\Program Files (x86)" : "C:\\Program Files";
  // A 32-bit process on 64-bit Windows sees the x86 folder as its own: with the default flags
  // ProgramFiles is C:\Program Files (x86), while ProgramW6432 names C:\Program Files.
  const bool wow64 = is_64bit_windows && !is_64bit_process;
  const std::string own_files = wow64 ? x86_files : "C:\\Program Files";

  environment = {
      {"USERPROFILE", profile},
      {"APPDATA", roaming},
      {"LOCALAPPDATA", local},
      {"TEMP", local + "\\Temp"},
      {"TMP", local + "\\Temp"},
      {"windir", windows_directory},
      {"SystemRoot", windows_directory},
      {"SystemDrive", "C:"},
      {"HOMEDRIVE", "C:"},
      {"HOMEPATH", "\\Users\\" + user_name},
      {"USERNAME", user_name},
      {"ALLUSERSPROFILE", "C:\\ProgramData"},
      {"ProgramData", "C:\\ProgramData"},
      {"PUBLIC", "C:\\Users\\Public"},
      {"ProgramFiles", own_files},
      {"CommonProgramFiles", own_files + "\\Common Files"},
      {"OS", "Windows_NT"},
  };
  if (is_64bit_windows) {
    environment["ProgramFiles(x86)"] = x86_files;
    environment["ProgramW6432"] = "C:\\Program Files";
  }
  special_folders = {
      {k_csidl_desktop, profile + "\\Desktop"},
      {k_csidl_desktopdirectory, profile + "\\Desktop"},
      {k_csidl_programs, start_menu + "\\Programs"},
      {k_csidl_personal, profile + "\\Documents"},
      {k_csidl_favorites, profile + "\\Favorites"},
      {k_csidl_startup, start_menu + "\\Programs\\Startup"},
      {k_csidl_recent, roaming + "\\Microsoft\\Windows\\Recent"},
      {k_csidl_sendto, roaming + "\\Microsoft\\Windows\\SendTo"},
      {k_csidl_startmenu, start_menu},
      {k_csidl_fonts, windows_directory + "\\Fonts"},
      {k_csidl_templates, roaming + "\\Microsoft\\Windows\\Templates"},
      {k_csidl_common_startmenu, common_start},
      {k_csidl_common_programs, common_start + "\\Programs"},
      {k_csidl_common_startup, common_start + "\\Programs\\Startup"},
      {k_csidl_common_desktopdirectory, "C:\\Users\\Public\\Desktop"},
      {k_csidl_appdata, roaming},
      {k_csidl_local_appdata, local},
      {k_csidl_common_appdata, "C:\\ProgramData"},
      {k_csidl_windows, windows_directory},
      {k_csidl_system, windows_directory + "\\system32"},
      {k_csidl_systemx86, windows_directory + (is_64bit_windows ? "\\SysWOW64" : "\\system32")},
      {k_csidl_program_files, own_files},
      {k_csidl_program_filesx86, x86_files},
      {k_csidl_program_files_common, own_files + "\\Common Files"},
      {k_csidl_common_documents, "C:\\Users\\Public\\Documents"},
      {k_csidl_profile, profile},
  };
  // Cleared first because the rest appends, so a second call does not pile up entries. Duplicates
  // are kept: C:\ProgramData comes from the special folders and again below.
  known_folders.clear();
  for (const auto& [csidl, folder] : special_folders) known_folders.push_back(folder);
  for (const char* name : {"Music", "Pictures", "Videos", "Downloads", "Saved Games", "Links",
                           "Contacts", "Searches", "OneDrive", "3D Objects"}) {
    known_folders.push_back(profile + "\\" + name);
  }
  for (const char* name :
       {"Public Music", "Public Pictures", "Public Videos", "Public Downloads"}) {
    // Adding 7 skips the prefix "Public " with its space, so "Public Music" gives
    // C:\Users\Public\Music; a name put in this list needs that prefix.
    known_folders.push_back("C:\\Users\\Public\\" + std::string(name + 7));
  }
  known_folders.push_back("C:\\Users\\Public");
  known_folders.push_back("C:\\Users");
  known_folders.push_back("C:\\ProgramData");
  known_folders.push_back(local + "\\Programs");
  known_folders.push_back(local + "\\Temp");
  known_folders.push_back(windows_directory + "\\Resources");
}

void SystemFacts::set_resource(const std::string& type, int id, Bytes data) {
  resources[{upper(type), id}] = std::move(data);
}

std::optional<std::string> FakeSystem::environment(const std::string& name) {
  const std::string wanted = upper(name);
  for (const auto& [key, value] : facts_.environment) {
    if (upper(key) == wanted) return value;
  }
  return std::nullopt;
}

std::string FakeSystem::special_folder(int csidl) {
  auto it = facts_.special_folders.find(csidl);
  return it == facts_.special_folders.end() ? std::string() : it->second;
}

void FakeSystem::sleep_ms(std::uint32_t ms) {
  // No real time passes. slept_ms is a 64-bit total, while tick_count is 32 bits wide and wraps
  // past 4294967295 to 0.
  slept_ms += ms;
  facts_.tick_count += ms;
}

Bytes FakeSystem::own_resource(const std::string& type, int id) {
  auto it = facts_.resources.find({upper(type), id});
  // A missing resource gives empty bytes, the same answer as a resource stored empty.
  return it == facts_.resources.end() ? Bytes() : it->second;
}

bool FakeSystem::report_to_launcher(int code) {
  if (!linked_to_launcher) return false;
  if (journal != nullptr) journal->push_back("report " + std::to_string(code));
  reported_code = code;
  return true;
}

bool FakeSystem::wait_for_launcher(std::uint32_t timeout_ms) {
  if (!linked_to_launcher) return true;
  if (journal != nullptr) journal->push_back("wait " + std::to_string(timeout_ms));
  // A launcher that does not end uses up the whole timeout on the fake clock; one that ends costs
  // no time.
  if (!launcher_ends) sleep_ms(timeout_ms);
  return launcher_ends;
}

void FakeSystem::exit_process(int code) {
  // The throw keeps the promise of [[noreturn]]; journal and exit_code are filled before it so
  // that they can be read after the catch.
  if (journal != nullptr) journal->push_back("exit " + std::to_string(code));
  exit_code = code;
  throw ProcessExit{code};
}

}  // namespace jev::platform::fake
