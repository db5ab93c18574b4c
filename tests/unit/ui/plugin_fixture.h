// Plug-in files as a package carries them, and a fake platform on which scripted plug-ins can
// be registered under the names the host gives their images.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/digest.h"
#include "config/state.h"
#include "platform/fake/fake_platform.h"
#include "ui/plugin_host.h"

namespace jev::ui::testing {

inline const std::string k_segment_mark =
    "\xC4\xBE\xD3\xE3"
    "DLL\xB7\xD6\xB8\xEE\xB1\xEA\xBC\xC7";                           // 木鱼DLL分割标记
inline const std::string k_field = "$\xB2\xCE\xCA\xFD\xA3\xAC";      // $参数，
inline const std::string k_record = "\r\nDLL\xB1\xEA\xBC\xC7$";      // \r\nDLL标记$
inline const std::string k_int_type = "\xD5\xFB\xCA\xFD\xD0\xCD";    // 整数型
inline const std::string k_text_type = "\xCE\xC4\xB1\xBE\xD0\xCD";   // 文本型
inline const std::string k_bytes_type = "\xD7\xD6\xBD\xDA\xBC\xAF";  // 字节集

// One plug-in of a package: image, load-time export, descriptor (internal form), mode.
struct PluginSpec {
  std::string image;
  std::string export_name;
  std::string descriptor;
  int mode = 2;
};

inline std::string store_segment(const PluginSpec& p) {
  return "DLLname" + p.export_name + "DLLname_endDLLparam" + p.descriptor + "DLLparam_end" +
         p.image;
}

inline std::string settings_segment(const PluginSpec& p) {
  return "DLLname" + p.export_name + "DLLname_endDLLparam" + p.descriptor + "DLLparam_endDLLmd" +
         std::to_string(p.mode) + "DLLmd_end";
}

inline std::string joined(const std::vector<PluginSpec>& plugins,
                          std::string (*segment)(const PluginSpec&)) {
  std::string out;
  for (std::size_t i = 0; i < plugins.size(); ++i) {
    if (i > 0) out += k_segment_mark;
    out += segment(plugins[i]);
  }
  return out;
}

struct PluginFixture {
  PluginFixture() {
    fake.apply_facts();
    state.config_dir = "C:\\cfg\\";
    fake.files.create_directory("C:\\cfg");
  }

  void write(const std::string& name, const std::string& bytes) {
    auto file = fake.files.open(state.config_dir + name, platform::Access::write,
                                platform::Share::none, platform::Disposition::create_always);
    file->write(bytes.data(), bytes.size());
  }
  void write_plugins(const std::vector<PluginSpec>& plugins) {
    write("JEVDLL.db", joined(plugins, store_segment));
    write("JEVDLL_s.ini", joined(plugins, settings_segment));
  }
  // Where the host writes `image`.
  std::string dll_path(const std::string& image) {
    return fake.files.temp_folder() + "jev_dll\\" + common::md5_hex(image) + ".dll";
  }
  // Registers `image` as loadable with scripted exports.
  void add_plugin(const std::string& image,
                  const std::map<std::string, platform::fake::ScriptedExport>& exports) {
    std::map<std::string, void*> table;
    for (const auto& [name, code] : exports) table[name] = fake.modules.add_export(code);
    fake.modules.add_module(dll_path(image), table);
  }
  // The first argument of every recorded call (the message number of a broadcast).
  std::vector<std::uintptr_t> first_arguments() {
    std::vector<std::uintptr_t> out;
    for (const auto& call : fake.modules.calls) out.push_back(call.arguments[0]);
    return out;
  }

  platform::fake::FakePlatform fake;
  platform::Platform platform = fake.platform();
  config::State state;
  PluginHost host{state, platform};
};

}  // namespace jev::ui::testing
