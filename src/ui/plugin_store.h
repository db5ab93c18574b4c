// The two plug-in files of a package: the store JEVDLL.db (DLL images, plain or packed) and the
// settings JEVDLL_s.ini (export name, descriptor and mode per image), both cut into segments at
// "木鱼DLL分割标记" and paired by position.
//
// Store segment:    ... "DLLparam_end" <DLL image up to the end of the segment>
// Settings segment: "DLLname" <export> "DLLname_end" "DLLparam" <descriptor> "DLLparam_end"
//                   "DLLmd" <mode: 0 install, 1 uninstall, 2 both> "DLLmd_end"
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace jev::ui {

struct PluginEntry {
  std::size_t position = 0;  // segment index in the store, from 0
  std::string image;         // the DLL file's bytes
  std::string export_name;   // called once at load time
  std::string descriptor;    // arguments of that call, internal form
  int mode = 0;              // 0 install only, 1 uninstall only, 2 both
};

// The store's content: as it is when it begins with "DLLname" (or is empty), otherwise
// unpacked from the packed-data form (empty when that fails).
std::string open_plugin_store(std::string stored);

// The bytes between the first `open` tag and the next `close` tag after it; empty when either
// is missing.
std::string_view tagged_field(std::string_view segment, std::string_view open,
                              std::string_view close);

// The entries of an opened store, paired with the settings by position. An empty segment
// between two markers counts as a position. Store segments without a settings segment, and
// segments whose image is empty, give no entry.
std::vector<PluginEntry> read_plugin_entries(std::string_view store, std::string_view settings);

// True when an entry of `mode` loads in `run_mode` (1 install, 2 uninstall).
bool loads_in_run_mode(int mode, int run_mode);

}  // namespace jev::ui
