// The project reader's scalar tables ([product], [install], [switches], [licence],
// [components], [finish], [uninstaller], [payload]) and the fields of [package] and [install]
// that are more than one data.ini value each.
#include <algorithm>
#include <filesystem>
#include <map>

#include "common/codepage.h"
#include "common/des_text.h"
#include "common/digest.h"
#include "common/gbk_text.h"
#include "common/keyed_record.h"
#include "common/packed_data.h"
#include "common/text_rules.h"
#include "config/command_line.h"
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

void ProjectReader::read_scalars(const toml::table& root) {
  // The allowed fields of each table: the scalar ones plus the specials read elsewhere.
  const std::map<std::string_view, std::vector<std::string_view>> specials = {
      {"package", {"payload", "key"}},
      {"product", {}},
      {"install", {"password", "password_md5", "required_entry"}},
      {"switches", {}},
      {"licence", {"file"}},
      {"components", {"desktop", "start_menu", "quick_launch"}},
      {"finish", {"option"}},
      {"uninstaller", {}},
      {"payload", {"copy_out_mib", "volume_files", "one_block"}},
  };
  for (const auto& [name, extra] : specials) {
    const toml::table* t = table(root, name);
    if (!t) continue;
    for (auto&& [key, node] : *t) {
      bool known = std::find(extra.begin(), extra.end(), key.str()) != extra.end();
      for (const ScalarField& f : scalar_fields()) known |= f.table == name && f.name == key.str();
      if (!known) {
        problem_at(static_cast<int>(key.source().begin.line),
                   "unknown field " + std::string(name) + "." + std::string(key.str()));
      }
    }
  }
  for (const ScalarField& f : scalar_fields()) {
    const toml::table* t = root.get(f.table) ? root.get(f.table)->as_table() : nullptr;
    if (!t || !t->get(f.name)) continue;
    const std::string what = std::string(f.table) + "." + std::string(f.name);
    const toml::node* node = t->get(f.name);
    switch (f.kind) {
      case FieldKind::text:
        if (auto v = text(*t, f.name, what)) set(f.section, f.key, *v);
        break;
      case FieldKind::relative_path:
        if (auto v = install_relative(*t, f.name, what)) {
          set(f.section, f.key, *v);
          payload_paths_.emplace_back(node->source().begin.line, *v, what);
        }
        break;
      case FieldKind::boolean:
      case FieldKind::boolean_empty_true:
        if (auto v = boolean(*t, f.name, what)) set(f.section, f.key, bool_text(*v));
        break;
      case FieldKind::one_or_zero:
        if (auto v = boolean(*t, f.name, what)) set(f.section, f.key, *v ? "1" : "0");
        break;
      case FieldKind::number:
        if (auto v = number(*t, f.name, what, 0, INT64_MAX)) {
          set(f.section, f.key, std::to_string(*v));
        }
        break;
      case FieldKind::choice: {
        auto v = node->value<std::string>();
        auto match = std::find_if(f.choices.begin(), f.choices.end(),
                                  [&](const FieldChoice& c) { return v && c.english == *v; });
        if (match == f.choices.end()) {
          std::string names;
          for (const FieldChoice& c : f.choices)
            names += (names.empty() ? "" : ", ") + std::string(c.english);
          problem(node, what + " must be one of " + names);
        } else {
          set(f.section, f.key, std::string(match->stored));
          if (f.key == in::k_key_install_mode) install_mode_line_ = node->source().begin.line;
        }
        break;
      }
    }
  }
  if (!has(in::k_section_main, in::k_key_product_name)) {
    problem_at(0, "product.name is required");
  }
}

void ProjectReader::read_specials(const toml::table& root) {
  if (const toml::table* t = table(root, "package")) {
    if (const toml::node* node = t->get("payload")) {
      if (!node->is_string()) {
        problem(node, "package.payload must be a directory or 7z archive name");
      } else {
        fs::path p = host_path(*node->value<std::string>());
        if (p.is_relative()) p = base_ / p;
        std::error_code ec;
        if (!fs::exists(p, ec)) problem(node, "package.payload: not found: " + utf8_path(p));
        project_.payload = utf8_path(p);
      }
    }
    if (const toml::node* node = t->get("key")) {
      const std::string hex = node->value<std::string>().value_or("");
      std::string key;
      for (std::size_t i = 0; hex.size() == 6 && i < 6; i += 2) {
        const std::string pair = hex.substr(i, 2);
        if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) break;
        key += static_cast<char>(std::stoi(pair, nullptr, 16));
      }
      if (key.size() != 3) {
        problem(node, "package.key takes six hexadecimal digits");
      } else {
        project_.key = key;
      }
    }
  }
  if (const toml::table* t = table(root, "install")) {
    auto plain = text(*t, "password", "install.password");
    auto md5 = text(*t, "password_md5", "install.password_md5");
    if (plain && md5)
      problem(t->get("password_md5"), "give install.password or install.password_md5, not both");
    if (plain && !plain->empty()) {
      set(in::k_section_main, in::k_key_install_password, common::md5_hex(*plain));
      project_.archive_password = *plain;
    } else if (md5 && !md5->empty()) {
      if (md5->size() != 32 || md5->find_first_not_of("0123456789abcdef") != std::string::npos) {
        problem(t->get("password_md5"),
                "install.password_md5 must be 32 lowercase hexadecimal digits");
      }
      set(in::k_section_main, in::k_key_install_password, *md5);
    }
    if (auto entry = text(*t, "required_entry", "install.required_entry")) {
      set(in::k_section_ml, k_key_ml_required, entry->empty() ? "" : in::k_true + ("," + *entry));
    }
  }
  if (project_.archive_password.empty()) {
    project_.archive_password = value_of(in::k_section_main, in::k_key_safe);
  }
  if (const toml::table* t = table(root, "licence")) {
    if (auto bytes = side_file(*t, "file", "licence.file")) {
      project_.config.licence = crlf(side_text(t->get("file"), *bytes, "licence.file"));
    }
  }
  if (const toml::table* t = table(root, "components")) {
    const char* const names[] = {"desktop", "start_menu", "quick_launch"};
    std::string stored;
    bool any = false;
    for (int i = 0; i < 3; ++i) {
      auto v = boolean(*t, names[i], std::string("components.") + names[i]);
      any |= t->get(names[i]) != nullptr;
      if (i) stored += in::k_fullwidth_comma;
      stored += bool_text(v.value_or(false));
    }
    if (any) set(in::k_section_main, in::k_key_component_ticks, stored);
  }
  if (const toml::table* t = table(root, "payload")) {
    project_.one_block = boolean(*t, "one_block", "payload.one_block").value_or(false);
    std::error_code ec;
    if (project_.one_block && !project_.payload.empty() &&
        fs::is_regular_file(host_path(project_.payload), ec)) {
      problem(t->get("one_block"),
              "payload.one_block changes nothing: a ready 7z archive is stored as it is", true);
    }
    if (auto mib = number(*t, "copy_out_mib", "payload.copy_out_mib", 0, 1 << 30)) {
      set(in::k_section_main, cf::k_key_packaging_mode, "copy-" + std::to_string(*mib));
    }
    std::string joined;
    auto files = text_list(*t, "volume_files", "payload.volume_files");
    for (const auto& [node, name] : files) {
      std::string stored = gbk(node, name, "payload.volume_files");
      if (stored.find('+') != std::string::npos)
        problem(node, "a volume file name cannot hold '+'");
      joined += (joined.empty() ? "" : "+") + stored;
    }
    if (!files.empty()) set(in::k_section_main, cf::k_key_volume_names, joined);
  }
}

// The installer takes "-jp", "-hp" and "-hideend" when its switch texts are empty, but the
// uninstaller has no defaults of its own: it gets the texts the package stores. Storing the
// installer's defaults lets "uninst.exe -hp" uninstall unattended, and the uninstall key gets
// its QuietUninstallString.
void ProjectReader::default_switches() {
  const std::pair<std::string_view, std::string_view> switches[] = {
      {cf::k_key_direct_switch, cf::k_default_direct_switch},
      {cf::k_key_hide_finish_switch, cf::k_default_hide_finish_switch},
      {cf::k_key_background_switch, cf::k_default_background_switch},
  };
  for (const auto& [key, fallback] : switches) {
    if (value_of(in::k_section_switches, key).empty()) {
      set(in::k_section_switches, key, std::string(fallback));
    }
  }
}

}  // namespace jev::tools
