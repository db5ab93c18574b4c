// The plug-in files of a package's configuration: JEVDLL.db (the DLL images, packed or plain)
// and JEVDLL_s.ini (export name, argument descriptor and mode of each), segment by segment.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace jev::tools {

struct PluginArgument {
  std::string type;   // "int", "text", "bytes" (value in hexadecimal) or anything else (0)
  std::string value;  // UTF-8 for text; GBK is written
};

struct PluginOptions {
  std::string dll_path;
  std::string export_name;  // called once when the plug-in is loaded
  std::vector<PluginArgument> arguments;
  int mode = 2;  // 0 install only, 1 uninstall only, 2 both
};

// The descriptor of a load-time call in the form the settings file holds.
bool plugin_descriptor(const std::vector<PluginArgument>& arguments, std::string& descriptor,
                       std::string& error);

// Writes JEVDLL.db and JEVDLL_s.ini into `config_dir`; false with `error` set on failure.
bool write_plugin_files(const std::vector<PluginOptions>& plugins, const std::string& config_dir,
                        bool packed, std::string& error);

}  // namespace jev::tools
