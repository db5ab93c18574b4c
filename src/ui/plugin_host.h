// The plug-in host: loads the package's plug-in DLLs into this process, makes their load-time
// calls and sends them the wizard's messages through their export lanfeng_msg. Its tables live
// in the process state (plugin_modules and the argument stores) and only ever grow; modules
// are never unloaded. A plug-in runs inside this process: if it crashes, the program crashes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/state.h"
#include "platform/platform.h"

namespace jev::ui {

// How long a DLL that will not load is retried (every millisecond) before it counts as missing.
inline constexpr std::uint32_t k_plugin_load_timeout_ms = 2000;

class PluginHost {
 public:
  // `state` and `platform` must outlive the object.
  PluginHost(config::State& state, platform::Platform& platform);

  // Loads the plug-ins of the current run mode and makes their load-time calls (answers
  // unused): from the files read by read_plugin_files when it ran, otherwise from config_dir.
  // Missing files, an empty store or one that does not unpack load nothing.
  void load_plugins();

  // Reads the store and the settings from config_dir now and keeps them for load_plugins: a
  // direct or background install removes the configuration directory before the plug-ins
  // load.
  void read_plugin_files();

  // Calls lanfeng_msg of every loaded module in load order with the message text's arguments;
  // one answer per module, -1 for a module without the export or one that did not load.
  std::vector<int> broadcast_message(const std::string& message_text);

  // Calls `export_name` of `module`, or (module null) of `dll_image` loaded through
  // load_plugin_module, with the arguments of `descriptor`. The export's 32-bit answer, or -1
  // when there is no module or no such export. Empties the plug-in folder first (files of
  // loaded modules stay).
  int call_plugin_export(std::string_view dll_image, const std::string& export_name,
                         std::string_view descriptor, void* module);

  // The module of the DLL file `path`: the one already loaded from that path, or the image
  // written there and loaded (retried for k_plugin_load_timeout_ms). The result (null when it
  // did not load) is recorded in plugin_modules either way, so a broken image is tried once.
  void* load_plugin_module(const std::string& path, std::string_view dll_image);

  // The temporary folder + "jev_dll", without trailing backslash.
  std::string plugin_folder();

 private:
  struct PluginFiles {
    std::string store;  // opened (unpacked when it was packed)
    std::string settings;
  };
  PluginFiles read_files();

  config::State& state_;
  platform::Platform& platform_;
  std::optional<PluginFiles> kept_;  // see read_plugin_files
};

// The module handle of one plugin_modules entry ("path，handle"); null when it has none.
void* module_of_entry(const std::string& entry);

}  // namespace jev::ui
