// Loading plug-ins and calling their exports.
#include "ui/plugin_host.h"

#include <charconv>

#include "common/digest.h"
#include "common/gbk_text.h"
#include "config/config_texts.h"
#include "config/ini_file_io.h"
#include "ui/main_form.h"
#include "ui/plugin_descriptor.h"
#include "ui/plugin_store.h"
#include "ui/plugin_texts.h"

namespace jev::ui {
namespace {

// Loads plug-in DLLs into the process and calls their exports. load_plugins reads the store and
// the settings and passes each entry that fits the run mode to call_plugin_export, which gets the
// module through load_plugin_module, looks up the export, builds the arguments and narrows the
// answer. broadcast_message takes the same path with modules that are already loaded. Both rely on
// the state's plugin_modules list, which holds path and handle as text, stops a path from being
// loaded twice and sets the order of messages.
std::string read_whole(platform::FileSystem& files, const std::string& path) {
  return config::read_ini_file_bytes(files, path).value_or(std::string());
}

std::string entry_path(const std::string& entry) {
  const std::size_t comma = common::find_text(entry, k_fullwidth_comma);
  return comma == common::k_not_found ? entry : entry.substr(0, comma);
}

}  // namespace

void* module_of_entry(const std::string& entry) {
  const std::size_t comma = common::find_text(entry, k_fullwidth_comma);
  if (comma == common::k_not_found) return nullptr;
  const char* first = entry.data() + comma + k_fullwidth_comma.size();
  std::uintptr_t handle = 0;
  // Reads the decimal number that load_plugin_module appended. Without a digit after the comma
  // `handle` keeps its 0, and the result is null.
  std::from_chars(first, entry.data() + entry.size(), handle);
  return reinterpret_cast<void*>(handle);
}

PluginHost::PluginHost(config::State& state, platform::Platform& platform)
    : state_(state), platform_(platform) {}

std::string PluginHost::plugin_folder() {
  return platform_.files.temp_folder() + std::string(k_plugin_folder_name);
}

PluginHost::PluginFiles PluginHost::read_files() {
  return {open_plugin_store(read_whole(
              platform_.files, state_.config_dir + std::string(config::k_plugin_store_file))),
          read_whole(platform_.files, state_.config_dir + std::string(config::k_plugin_list_file))};
}

void PluginHost::read_plugin_files() {
  kept_ = read_files();
}

void PluginHost::load_plugins() {
  const PluginFiles files = kept_ ? std::move(*kept_) : read_files();
  kept_.reset();
  // The folder is made when a plug-in is written into it: an install without plug-ins leaves
  // nothing in the temporary folder.
  if (files.store.empty()) return;
  for (const PluginEntry& entry : read_plugin_entries(files.store, files.settings)) {
    if (!loads_in_run_mode(entry.mode, state_.run_mode)) continue;
    call_plugin_export(entry.image, entry.export_name, entry.descriptor, nullptr);
  }
}

void* PluginHost::load_plugin_module(const std::string& path, std::string_view dll_image) {
  // A recorded failure matches too and returns null at once, without a second wait for the
  // timeout.
  for (const std::string& entry : state_.plugin_modules) {
    if (entry_path(entry) == path) return module_of_entry(entry);
  }
  config::write_ini_file_bytes(platform_.files, path, std::string(dll_image));
  // A freshly written DLL can be held for a moment by a virus scanner: retry, but not forever.
  void* module = platform_.modules.load(path);
  const std::uint32_t start = platform_.system.tick_count();
  // The unsigned difference stays right when the 32-bit tick count wraps: from 0xFFFFFFF0 to 0x10
  // it gives 32.
  while (module == nullptr && platform_.system.tick_count() - start < k_plugin_load_timeout_ms) {
    platform_.system.sleep_ms(1);
    module = platform_.modules.load(path);
  }
  state_.plugin_modules.push_back(path + std::string(k_fullwidth_comma) +
                                  std::to_string(reinterpret_cast<std::uintptr_t>(module)));
  return module;
}

int PluginHost::call_plugin_export(std::string_view dll_image, const std::string& export_name,
                                   std::string_view descriptor, void* module) {
  const std::string folder = plugin_folder();
  delete_directory_tree(platform_.files, folder);
  // The folder was just removed with its contents, and the DLL below is written into it.
  platform_.files.create_directory(folder);
  if (module == nullptr) {
    // The file name comes from the content, so entries with the same image share one path and one
    // module, even when they call different exports.
    const std::string path = folder + "\\" + common::md5_hex(dll_image) + ".dll";
    module = load_plugin_module(path, dll_image);
  }
  // An export that itself returns -1 cannot be told apart from a missing module or export.
  if (module == nullptr) return -1;
  void* function = platform_.modules.find_export(module, export_name);
  if (function == nullptr) return -1;
  // Parsed only once the export is found, because parsing adds copies to the argument stores, and
  // a failed call would leave them there unused.
  const PluginArguments arguments = parse_descriptor(descriptor, state_);
  // The answer is the export's 32-bit result; a 64-bit register may carry junk above it.
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(platform_.modules.call_export(function, arguments)));
}

std::vector<int> PluginHost::broadcast_message(const std::string& message_text) {
  const std::string descriptor = to_descriptor(message_text);
  std::vector<int> answers;
  // By index, not by reference: the list is the state's and foreign code runs in between.
  for (std::size_t i = 0; i < state_.plugin_modules.size(); ++i) {
    void* module = module_of_entry(state_.plugin_modules[i]);
    // A failed load keeps its place in the answers, so answer i belongs to entry i. The image is
    // empty because a given module makes call_plugin_export skip loading.
    answers.push_back(module == nullptr ? -1
                                        : call_plugin_export({}, std::string(k_message_export),
                                                             descriptor, module));
  }
  return answers;
}

}  // namespace jev::ui
