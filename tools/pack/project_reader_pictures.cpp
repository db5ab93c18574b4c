// The project reader's [pictures] and [skin] tables: interface pictures as files of the
// configuration directory, skin images and label layouts as records of the skin file.
#include <string>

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

// The information label's layout: a table of its parts, or the stored text as it is.
std::string ProjectReader::info_layout(const toml::node* node, const std::string& what) {
  if (node->is_string()) return gbk(node, *node->value<std::string>(), what);
  const toml::table* t = node->as_table();
  if (!t) {
    problem(node, what + " must be a table or a text");
    return {};
  }
  allow_only(*t, what + ".", {"left", "top", "texts", "font_size", "glow", "effect", "colour"});
  std::string texts;
  auto list = text_list(*t, "texts", what + ".texts");
  if (list.size() > 3) problem(t->get("texts"), what + ".texts takes at most three texts");
  for (std::size_t k = 0; k < 3; ++k) {
    if (k) texts += in::k_layout_text_separator;
    if (k < list.size()) texts += gbk(list[k].first, list[k].second, what + ".texts");
  }
  const auto num = [&](std::string_view name, std::int64_t fallback) {
    return std::to_string(
        number(*t, name, what + "." + std::string(name), INT32_MIN, UINT32_MAX).value_or(fallback));
  };
  const std::string sep = in::k_layout_separator;
  return num("left", 0) + sep + num("top", 0) + sep + texts + sep + num("font_size", 9) + sep +
         (boolean(*t, "glow", what + ".glow").value_or(false) ? in::k_layout_glow : "") + sep +
         num("effect", 0) + sep + num("colour", 0);
}

void ProjectReader::read_pictures_and_skin(const toml::table& root) {
  if (const toml::table* t = table(root, "pictures")) {
    allow_only(*t, "pictures.",
               {"page", "small", "large", "installing", "uninstaller_icon", "window_icon"});
    for (const auto& [name, file] : picture_fields()) {
      if (auto bytes = side_file(*t, name, std::string("pictures.") + name)) {
        project_.config.files[common::gbk_to_utf8(file)] = *bytes;
      }
    }
  }
  std::string skin;
  if (const toml::table* t = table(root, "skin")) {
    allow_only(
        *t, "skin.",
        {"install_button", "uninstall_button", "finish_button", "custom_button", "progress_bar",
         "uninstall_frame", "info_label", "uninstall_info_label", "interface_texts"});
    for (const auto& [name, element] : skin_elements()) {
      const std::string what = std::string("skin.") + name;
      auto files = text_list(*t, name, what);
      const std::size_t states = std::string_view(name) == "progress_bar" ? 2 : 3;
      if (files.size() > states) {
        problem(t->get(name), what + " takes at most " + std::to_string(states) + " images");
      }
      for (std::size_t k = 0; k < files.size() && k < states; ++k) {
        if (files[k].second.empty()) continue;  // that state has no image
        if (auto bytes = side_file_at(files[k].first, files[k].second, what)) {
          common::set_record(skin, element + std::to_string(k + 1), *bytes);
        }
      }
    }
    if (auto bytes = side_file(*t, "uninstall_frame", "skin.uninstall_frame")) {
      common::set_record(skin, in::k_record_uninstall_frame, *bytes);
    }
    if (const toml::node* node = t->get("info_label")) {
      common::set_record(skin, std::string(in::k_skin_text_layout) + "1",
                         info_layout(node, "skin.info_label"));
    }
    if (const toml::node* node = t->get("uninstall_info_label")) {
      common::set_record(skin, std::string(in::k_skin_text_layout) + "2",
                         info_layout(node, "skin.uninstall_info_label"));
    }
    if (auto bytes = side_file(*t, "interface_texts", "skin.interface_texts")) {
      interface_plain_ = crlf(side_text(t->get("interface_texts"), *bytes, "skin.interface_texts"));
      project_.config.files[std::string(cf::k_interface_texts_file)] =
          common::des_encrypt_text(interface_plain_, JEV_GUITEXT_PASSWORD);
    }
  }
  if (!skin.empty()) project_.config.files[in::k_file_skin] = skin;
}

}  // namespace jev::tools
