// The project reader's [[plugin]] tables: the plug-in store (images behind their descriptors)
// and the settings file naming each export, its arguments and when it runs.
#include <algorithm>

#include "common/codepage.h"
#include "common/des_text.h"
#include "common/digest.h"
#include "common/gbk_text.h"
#include "common/keyed_record.h"
#include "common/packed_data.h"
#include "common/text_rules.h"
#include "config/config_texts.h"
#include "host_path.h"
#include "install/install_texts.h"
#include "project_fields.h"
#include "project_reader.h"
#include "ui/plugin_texts.h"

namespace jev::tools {

namespace fs = std::filesystem;
namespace in = jev::install;
namespace cf = jev::config;

void ProjectReader::read_plugins(const toml::table& root) {
  auto list = tables(root, "plugin");
  if (list.empty()) return;
  std::string store;
  int i = 0;
  for (const toml::table* t : list) {
    const std::string where = "plugin " + std::to_string(++i) + ": ";
    allow_only(*t, "plugin.", {"dll", "export", "mode", "arguments"});
    auto image = side_file(*t, "dll", where + "dll");
    if (!t->get("dll")) problem(t, where + "dll is required");
    auto export_name = text(*t, "export", where + "export");
    if (!export_name || export_name->empty()) problem(t, where + "export is required");
    int mode = 2;
    if (const toml::node* node = t->get("mode")) {
      const std::string m = node->value<std::string>().value_or("");
      mode = m == "install" ? 0 : m == "uninstall" ? 1 : m == "both" ? 2 : -1;
      if (mode < 0) problem(node, where + "mode must be install, uninstall or both");
    }
    std::string descriptor;
    if (const toml::node* node = t->get("arguments")) {
      const toml::array* arguments = node->as_array();
      if (!arguments) problem(node, where + "arguments must be a list");
      if (arguments && arguments->size() > 15) {
        problem(node, where + "at most 15 arguments are passed (" +
                          std::to_string(arguments->size()) + " given)");
      }
      int k = 0;
      for (const toml::node& item : arguments ? *arguments : toml::array()) {
        const std::string label = "arg" + std::to_string(++k);
        const toml::table* a = item.as_table();
        if (!a) {
          problem(&item,
                  where + "each argument is a table such as { int = 1 } or { text = \"a\" }");
          continue;
        }
        allow_only(*a, "plugin argument ", {"int", "text", "bytes", "none"});
        std::string type, value;
        if (a->size() != 1)
          problem(&item, where + "an argument has exactly one of int, text, bytes, none");
        if (auto v = number(*a, "int", where + "int argument", INT32_MIN, UINT32_MAX)) {
          type = ui::k_type_integer;
          value = std::to_string(*v);
        } else if (auto s = text(*a, "text", where + "text argument")) {
          type = ui::k_type_text;
          value = *s;
        } else if (const toml::node* b = a->get("bytes")) {
          type = ui::k_type_bytes;
          const std::string hex = b->value<std::string>().value_or("?");
          bool ok = hex.size() % 2 == 0 &&
                    hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
          for (std::size_t x = 0; ok && x < hex.size(); x += 2) {
            value += static_cast<char>(std::stoi(hex.substr(x, 2), nullptr, 16));
          }
          if (!ok) problem(b, where + "bytes are written as hexadecimal digits in pairs");
        } else {
          type = "none";  // passes 0
        }
        if (value.find(ui::k_descriptor_record_mark) != std::string::npos ||
            value.find(ui::k_descriptor_field_mark) != std::string::npos) {
          problem(&item, where + "an argument cannot hold the descriptor's separators");
        }
        if (k > 1) descriptor += ui::k_descriptor_record_mark;
        descriptor += label + std::string(ui::k_descriptor_field_mark) + type +
                      std::string(ui::k_descriptor_field_mark) + value;
      }
    }
    const std::string head = std::string(ui::k_tag_name) + export_name.value_or("") +
                             std::string(ui::k_tag_name_end) + std::string(ui::k_tag_param) +
                             descriptor + std::string(ui::k_tag_param_end);
    if (i > 1) {
      store += ui::k_plugin_segment_mark;
      plugin_settings_ += ui::k_plugin_segment_mark;
    }
    store += head + image.value_or("");
    plugin_settings_ += head + std::string(ui::k_tag_mode) + std::to_string(std::max(mode, 0)) +
                        std::string(ui::k_tag_mode_end);
    static const char* const k_modes[] = {"install", "uninstall", "both"};
    project_.summary.plugins.push_back(
        (t->get("dll") ? t->get("dll")->value<std::string>().value_or("") : "") + ": " +
        common::gbk_to_utf8(export_name.value_or("")) + ", " + k_modes[std::max(mode, 0)]);
  }
  const std::string packed = common::pack_data(store);
  if (packed.empty()) problem_at(0, "the plug-in store is too large to pack");
  project_.config.files[std::string(cf::k_plugin_store_file)] = packed;
  project_.config.files[std::string(cf::k_plugin_list_file)] = plugin_settings_;
}

}  // namespace jev::tools
