// Reading a project file: TOML through toml++, every field checked with the line it stands on,
// every problem collected before anything is given back.
#define TOML_HEADER_ONLY 1
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <tuple>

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
#include "project.h"
#include "project_fields.h"
#include "project_volumes.h"
#include "ui/plugin_texts.h"

namespace jev::tools {

namespace fs = std::filesystem;

namespace {

namespace in = jev::install;
namespace cf = jev::config;

const char* const k_roots[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER",
                               "HKEY_LOCAL_MACHINE", "HKEY_USERS"};

bool is_absolute_windows_path(std::string_view path) {
  return (path.size() >= 2 && path[1] == ':') || path.starts_with('\\') || path.starts_with('/');
}

std::string crlf(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

class Reader {
 public:
  Reader(const std::string& path, Project& project, std::vector<Problem>& problems)
      : path_(path), base_(host_path(path).parent_path()), project_(project), problems_(problems) {}

  void run(const toml::table& root);

 private:
  // ---- findings
  void problem(const toml::node* node, const std::string& message, bool warning = false) {
    problems_.push_back(
        {path_, node ? static_cast<int>(node->source().begin.line) : 0, message, warning});
  }
  void problem_at(int line, const std::string& message, bool warning = false) {
    problems_.push_back({path_, line, message, warning});
  }

  // Unknown keys of `table` are errors; `known` lists the allowed ones.
  void allow_only(const toml::table& table, const std::string& where,
                  std::initializer_list<std::string_view> known) {
    for (auto&& [key, node] : table) {
      if (std::find(known.begin(), known.end(), key.str()) == known.end()) {
        problem_at(static_cast<int>(key.source().begin.line),
                   "unknown field " + where + std::string(key.str()));
      }
    }
  }

  // ---- typed values
  // The GBK form of a UTF-8 text; an error when a character has none.
  std::string gbk(const toml::node* node, const std::string& text, const std::string& what) {
    std::string out = common::utf8_to_gbk(text);
    if (common::gbk_to_utf8(out) != text) {
      problem(node, what + " has characters outside code page 936: " + text);
    }
    return out;
  }
  std::optional<std::string> text(const toml::table& t, std::string_view name,
                                  const std::string& what) {
    const toml::node* node = t.get(name);
    if (!node) return std::nullopt;
    if (!node->is_string()) {
      problem(node, what + " must be a text");
      return std::nullopt;
    }
    return gbk(node, node->value<std::string>().value_or(""), what);
  }
  std::optional<bool> boolean(const toml::table& t, std::string_view name,
                              const std::string& what) {
    const toml::node* node = t.get(name);
    if (!node) return std::nullopt;
    if (!node->is_boolean()) {
      problem(node, what + " must be true or false");
      return std::nullopt;
    }
    return node->value<bool>();
  }
  std::optional<std::int64_t> number(const toml::table& t, std::string_view name,
                                     const std::string& what, std::int64_t low, std::int64_t high) {
    const toml::node* node = t.get(name);
    if (!node) return std::nullopt;
    if (!node->is_integer()) {
      problem(node, what + " must be a whole number");
      return std::nullopt;
    }
    std::int64_t value = *node->value<std::int64_t>();
    if (value < low || value > high) {
      problem(node,
              what + " must be between " + std::to_string(low) + " and " + std::to_string(high));
      return std::nullopt;
    }
    return value;
  }
  // A relative path inside the install directory, with backslashes.
  std::optional<std::string> install_relative(const toml::table& t, std::string_view name,
                                              const std::string& what) {
    auto value = text(t, name, what);
    if (!value) return value;
    if (is_absolute_windows_path(*value)) {
      problem(t.get(name),
              what + " must be relative to the install directory: " + common::gbk_to_utf8(*value));
    }
    std::replace(value->begin(), value->end(), '/', '\\');
    return value;
  }
  // A file beside the project: its bytes.
  std::optional<std::string> side_file(const toml::table& t, std::string_view name,
                                       const std::string& what) {
    const toml::node* node = t.get(name);
    if (!node) return std::nullopt;
    if (!node->is_string()) {
      problem(node, what + " must be a file name");
      return std::nullopt;
    }
    return side_file_at(node, *node->value<std::string>(), what);
  }
  std::optional<std::string> side_file_at(const toml::node* node, const std::string& name,
                                          const std::string& what) {
    const fs::path path = host_path(name).is_absolute() ? host_path(name) : base_ / host_path(name);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      problem(node, what + ": file not found: " + utf8_path(path));
      return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const toml::table* table(const toml::table& root, std::string_view name) {
    const toml::node* node = root.get(name);
    if (!node) return nullptr;
    if (!node->is_table()) {
      problem(node, std::string(name) + " must be a table ([" + std::string(name) + "])");
      return nullptr;
    }
    return node->as_table();
  }
  // The tables of an array of tables ([[name]]).
  std::vector<const toml::table*> tables(const toml::table& root, std::string_view name) {
    std::vector<const toml::table*> out;
    const toml::node* node = root.get(name);
    if (!node) return out;
    const toml::array* array = node->as_array();
    if (!array) {
      problem(node,
              std::string(name) + " must be a list of tables ([[" + std::string(name) + "]])");
      return out;
    }
    for (const toml::node& item : *array) {
      if (!item.is_table()) {
        problem(&item, "each " + std::string(name) + " must be a table");
        continue;
      }
      out.push_back(item.as_table());
    }
    return out;
  }
  std::vector<std::pair<const toml::node*, std::string>> text_list(const toml::table& t,
                                                                   std::string_view name,
                                                                   const std::string& what) {
    std::vector<std::pair<const toml::node*, std::string>> out;
    const toml::node* node = t.get(name);
    if (!node) return out;
    const toml::array* array = node->as_array();
    if (!array) {
      problem(node, what + " must be a list of texts");
      return out;
    }
    for (const toml::node& item : *array) {
      if (!item.is_string()) {
        problem(&item, what + " must be a list of texts");
        continue;
      }
      out.push_back({&item, *item.value<std::string>()});
    }
    return out;
  }

  // ---- data.ini
  void set(std::string_view section, std::string_view key, std::string value) {
    for (IniEntry& e : project_.config.ini) {
      if (e.section == section && e.key == key) {
        e.value = std::move(value);
        return;
      }
    }
    project_.config.ini.push_back({std::string(section), std::string(key), std::move(value)});
  }
  std::string bool_text(bool value) { return value ? in::k_true : std::string(k_false_text); }
  // A command as the publisher writes it: real double quotes, stored as "**".
  std::string command_text(const std::string& command) {
    return common::replace_all_bytes(command, "\"", "**");
  }

  void read_scalars(const toml::table& root);
  void read_specials(const toml::table& root);
  void read_shortcuts(const toml::table& root);
  void read_runs(const toml::table& root);
  void read_finish_options(const toml::table& root);
  void read_registry(const toml::table& root);
  void read_variables(const toml::table& root);
  void read_exceptions(const toml::table& root);
  void read_plugins(const toml::table& root);
  void read_pictures_and_skin(const toml::table& root);
  std::string info_layout(const toml::node* node, const std::string& what);
  void check_payload_paths();
  void warn_surprises();
  std::string value_of(std::string_view section, std::string_view key) const {
    for (const IniEntry& e : project_.config.ini) {
      if (e.section == section && e.key == key) return e.value;
    }
    return {};
  }
  bool has(std::string_view section, std::string_view key) const {
    for (const IniEntry& e : project_.config.ini) {
      if (e.section == section && e.key == key) return true;
    }
    return false;
  }

  std::string path_;
  fs::path base_;
  Project& project_;
  std::vector<Problem>& problems_;
  // Texts checked against the payload: (line, relative path, what).
  std::vector<std::tuple<int, std::string, std::string>> payload_paths_;
  int install_mode_line_ = 0;
  std::string variables_;  // variable.ini being built
  std::string var_data_;   // var_data.ini being built
  std::set<std::string> declared_;
  std::string except_plain_;     // Except.ini before encryption
  std::string interface_plain_;  // GUItext.ini before encryption
  std::string plugin_settings_;  // JEVDLL_s.ini
};

void Reader::run(const toml::table& root) {
  allow_only(root, "",
             {"package", "product", "install", "switches", "licence", "components", "finish",
              "uninstaller", "payload", "pictures", "skin", "shortcut", "run", "uninstall_run",
              "registry", "variable", "exception_group", "plugin"});
  read_scalars(root);
  read_specials(root);
  read_project_volumes(root, path_, project_, problems_);
  read_shortcuts(root);
  read_runs(root);
  read_finish_options(root);
  read_registry(root);
  read_exceptions(root);
  read_plugins(root);
  read_pictures_and_skin(root);
  read_variables(root);  // last: it declares the built-in variables the other texts use
  check_payload_paths();
  warn_surprises();
  ProjectSummary& s = project_.summary;
  s.product = common::gbk_to_utf8(value_of(in::k_section_main, in::k_key_product_name));
  s.version = common::gbk_to_utf8(value_of(in::k_section_main, in::k_key_product_version));
  s.location = common::gbk_to_utf8(value_of(in::k_section_main, in::k_key_install_location));
  s.uninstaller = value_of(in::k_section_main, in::k_key_generate_uninstaller) == "1";
}

void Reader::read_scalars(const toml::table& root) {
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

void Reader::read_specials(const toml::table& root) {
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
      project_.config.licence = gbk(t->get("file"), crlf(*bytes), "licence.file");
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

void Reader::read_shortcuts(const toml::table& root) {
  auto list = tables(root, "shortcut");
  if (list.empty()) return;
  set(cf::k_shortcut_section, cf::k_key_run_count, std::to_string(list.size()));
  int i = 0;
  for (const toml::table* t : list) {
    const std::string n = std::to_string(++i);
    const std::string where = "shortcut " + n + ": ";
    allow_only(
        *t, "shortcut.",
        {"name", "target", "arguments", "locations", "remove_on_uninstall", "icon", "description"});
    auto name = text(*t, "name", where + "name");
    if (!name || name->empty()) problem(t, where + "name is required");
    auto target = install_relative(*t, "target", where + "target");
    if (!target || target->empty()) {
      problem(t, where + "target is required");
    } else if (*target != "%Uninst.exe%") {
      payload_paths_.emplace_back(t->get("target")->source().begin.line, *target, where + "target");
    }
    std::string locations;
    for (const auto& [node, folder] : text_list(*t, "locations", where + "locations")) {
      std::string stored = gbk(node, folder, where + "locations");
      if (stored.find(',') != std::string::npos) {
        problem(node, where + "a location cannot hold ','");
      }
      // A full-width comma inside a folder name is written as %AC%.
      stored = common::replace_all_bytes(stored, in::k_fullwidth_comma, cf::k_var_ac);
      locations += (locations.empty() ? "" : in::k_fullwidth_comma) + stored;
    }
    if (locations.empty()) problem(t, where + "locations must name at least one folder");
    auto icon = install_relative(*t, "icon", where + "icon");
    if (icon && !icon->empty()) {
      payload_paths_.emplace_back(t->get("icon")->source().begin.line, *icon, where + "icon");
    }
    const auto& s = cf::k_shortcut_section;
    set(s, std::string(cf::k_key_shortcut_name) + n, name.value_or(""));
    set(s, std::string(cf::k_key_shortcut_target) + n, target.value_or(""));
    if (auto v = text(*t, "arguments", where + "arguments")) {
      set(s, std::string(cf::k_key_shortcut_arguments) + n, *v);
    }
    set(s, std::string(cf::k_key_shortcut_locations) + n, locations);
    if (auto v = boolean(*t, "remove_on_uninstall", where + "remove_on_uninstall")) {
      set(s, std::string(cf::k_key_shortcut_for_uninstall) + n, bool_text(*v));
    }
    if (icon) set(s, std::string(cf::k_key_shortcut_icon) + n, *icon);
    if (auto v = text(*t, "description", where + "description")) {
      set(s, std::string(cf::k_key_shortcut_description) + n, *v);
    }
    project_.summary.shortcuts.push_back(common::gbk_to_utf8(name.value_or("")) + " -> " +
                                         common::gbk_to_utf8(target.value_or("")) + " in " +
                                         common::gbk_to_utf8(locations));
  }
}

void Reader::read_runs(const toml::table& root) {
  for (const char* list_name : {"run", "uninstall_run"}) {
    const bool uninstall = std::string_view(list_name) == "uninstall_run";
    auto list = tables(root, list_name);
    if (list.empty()) continue;
    const std::string_view section = uninstall ? cf::k_uninstall_run_section : cf::k_run_section;
    set(section, cf::k_key_run_count, std::to_string(list.size()));
    int i = 0;
    for (const toml::table* t : list) {
      const std::string n = std::to_string(++i);
      const std::string where = std::string(list_name) + " " + n + ": ";
      if (uninstall) {
        allow_only(*t, "uninstall_run.", {"command", "external", "hidden", "wait"});
      } else {
        allow_only(*t, "run.", {"command", "external", "hidden", "wait", "when"});
      }
      auto command = text(*t, "command", where + "command");
      if (!command || command->empty()) problem(t, where + "command is required");
      const bool external = boolean(*t, "external", where + "external").value_or(false);
      if (!external && command && is_absolute_windows_path(*command)) {
        problem(t->get("command"), where +
                                       "command is absolute: set external = true, or give it "
                                       "relative to the install directory");
      }
      set(section, std::string(cf::k_key_run_external) + n, bool_text(external));
      set(section, std::string(cf::k_key_run_command) + n, command_text(command.value_or("")));
      set(section, std::string(cf::k_key_run_hidden) + n,
          bool_text(boolean(*t, "hidden", where + "hidden").value_or(false)));
      set(section, std::string(cf::k_key_run_wait) + n,
          bool_text(boolean(*t, "wait", where + "wait").value_or(false)));
      std::string when = "before_extract";
      if (!uninstall) {
        if (const toml::node* node = t->get("when")) {
          when = node->value<std::string>().value_or("");
          if (when != "before_extract" && when != "after_install") {
            problem(node, where + "when must be before_extract or after_install");
          }
        }
        set(section, std::string(cf::k_key_run_phase) + n,
            when == "after_install" ? std::string(cf::k_phase_after_extract) : std::string());
      }
      project_.summary.programs.push_back((uninstall ? std::string("at uninstall") : when) + ": " +
                                          common::gbk_to_utf8(command.value_or("")));
    }
  }
}

void Reader::read_finish_options(const toml::table& root) {
  const toml::table* finish = root.get("finish") ? root.get("finish")->as_table() : nullptr;
  if (!finish) return;
  auto list = tables(*finish, "option");
  if (list.empty()) return;
  const auto& s = cf::k_finish_list_section;
  set(s, cf::k_key_list_count, std::to_string(list.size()));
  int i = 0;
  for (const toml::table* t : list) {
    const std::string n = std::to_string(++i);
    const std::string where = "finish option " + n + ": ";
    allow_only(*t, "finish.option.", {"caption", "command", "visible", "ticked"});
    auto caption = text(*t, "caption", where + "caption");
    auto command = text(*t, "command", where + "command");
    if (!command || command->empty()) problem(t, where + "command is required");
    set(s, std::string(cf::k_key_list_caption) + n, caption.value_or(""));
    set(s, std::string(cf::k_key_list_visible) + n,
        bool_text(boolean(*t, "visible", where + "visible").value_or(true)));
    set(s, std::string(cf::k_key_list_ticked) + n,
        bool_text(boolean(*t, "ticked", where + "ticked").value_or(false)));
    set(s, std::string(cf::k_key_list_program) + n, command_text(command.value_or("")));
    project_.summary.programs.push_back("finish option: " +
                                        common::gbk_to_utf8(caption.value_or("")));
  }
}

void Reader::read_registry(const toml::table& root) {
  auto list = tables(root, "registry");
  if (list.empty()) return;
  std::string records;
  common::set_record(records, "num", std::to_string(list.size()));
  int i = 0;
  for (const toml::table* t : list) {
    const std::string n = std::to_string(++i);
    const std::string where = "registry " + n + ": ";
    allow_only(*t, "registry.",
               {"key", "name", "type", "value", "file", "remove_on_uninstall", "view_64bit"});
    auto key = text(*t, "key", where + "key");
    if (!key || key->empty()) {
      problem(t, where + "key is required");
    } else if (std::none_of(std::begin(k_roots), std::end(k_roots), [&](const char* root) {
                 return key->starts_with(std::string(root) + "\\");
               })) {
      problem(t->get("key"), where +
                                 "key must begin with HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG, "
                                 "HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE or HKEY_USERS and a "
                                 "backslash: " +
                                 common::gbk_to_utf8(*key));
    }
    const std::string type =
        t->get("type") ? t->get("type")->value<std::string>().value_or("") : "string";
    std::string stored_type, data;
    const toml::node* value = t->get("value");
    const toml::node* file = t->get("file");
    if (value && file) problem(file, where + "give value or file, not both");
    if (type == "string") {
      stored_type = "REG_SZ";
      if (file) {
        problem(file, where + "a string takes value, not file");
      } else if (auto v = text(*t, "value", where + "value")) {
        data = *v;
      }
    } else if (type == "dword") {
      stored_type = "REG_DWORD";
      if (auto v = number(*t, "value", where + "value", 0, 0xFFFFFFFFll)) data = std::to_string(*v);
      if (!value) problem(t, where + "a dword needs a value");
    } else if (type == "binary") {
      stored_type = "REG_BINARY";
      if (file) {
        data = side_file(*t, "file", where + "file").value_or("");
      } else if (value) {
        const std::string hex = value->value<std::string>().value_or("?");
        bool ok = hex.size() % 2 == 0 &&
                  hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
        for (std::size_t k = 0; ok && k < hex.size(); k += 2) {
          data += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
        }
        if (!ok) problem(value, where + "a binary value is written as hexadecimal digits in pairs");
      }
    } else if (type == "reg_file") {
      stored_type = "file";
      if (!file) problem(t, where + "a reg_file needs file");
      if (value) problem(value, where + "a reg_file takes file, not value");
      if (auto bytes = side_file(*t, "file", where + "file")) {
        data = bytes->starts_with("\xFF\xFE") ? *bytes : gbk(file, *bytes, where + "file");
      }
    } else {
      problem(t->get("type"), where + "type must be string, dword, binary or reg_file");
    }
    auto name = text(*t, "name", where + "name");
    if (name && type == "reg_file") problem(t->get("name"), where + "a reg_file has no name");
    const bool remove =
        boolean(*t, "remove_on_uninstall", where + "remove_on_uninstall").value_or(false);
    const bool view64 = boolean(*t, "view_64bit", where + "view_64bit").value_or(false);
    common::set_record(records, "REGpath" + n, key.value_or(""));
    common::set_record(records, "REGtype" + n, stored_type);
    common::set_record(records, "REGdata" + n, data);
    common::set_record(records, "REGoff" + n, remove ? in::k_true : std::string(k_false_text));
    common::set_record(records, "REGname" + n, name.value_or(""));
    common::set_record(records, "REGws" + n, view64 ? "64" : "");
    project_.summary.registry.push_back(
        common::gbk_to_utf8(key.value_or("")) +
        (type == "reg_file" ? std::string(" (.reg file)")
                            : "\\" +
                                  (name && !name->empty() ? common::gbk_to_utf8(*name)
                                                          : std::string("(default)")) +
                                  " (" + type + ")") +
        (remove ? ", removed at uninstall" : ""));
  }
  const std::string packed = common::pack_data(records);
  if (packed.empty()) problem_at(0, "the registry items are too large to pack");
  project_.config.files[std::string(cf::k_registry_items_file)] = packed;
}

void Reader::read_variables(const toml::table& root) {
  int i = 0;
  for (const toml::table* t : tables(root, "variable")) {
    const std::string where = "variable " + std::to_string(++i) + ": ";
    allow_only(*t, "variable.", {"name", "value", "file"});
    auto name = text(*t, "name", where + "name");
    if (!name || name->empty()) {
      problem(t, where + "name is required");
      continue;
    }
    std::string full = name->starts_with("%") ? *name : "%" + *name + "%";
    if (full.size() < 3 || !full.ends_with("%") ||
        full.find_first_of("[]\r\n=") != std::string::npos) {
      problem(t->get("name"), where + "name must be a plain word such as Vendor or %Vendor%");
    }
    const bool builtin = is_builtin_variable(full);
    std::string value;
    if (t->get("value") && t->get("file"))
      problem(t->get("file"), where + "give value or file, not both");
    if (auto v = text(*t, "value", where + "value")) {
      if (builtin)
        problem(t->get("value"),
                where + full.substr(1, full.size() - 2) +
                    " is built in: its value is found at install time",
                true);
      value = *v;
    } else if (auto bytes = side_file(*t, "file", where + "file")) {
      value = std::string(cf::k_resource_prefix) + full.substr(1, full.size() - 2);
      common::set_record(var_data_, value, *bytes);
    }
    if (!declared_.insert(full).second) problem(t, where + full + " is declared twice");
    variables_ +=
        "[" + full + "]\r\n" + std::string(cf::k_variable_value_key) + "=" + value + "\r\n";
  }
  // The built-in variables that the texts use are declared too (the program expands only the
  // declared ones). Without any declared variable the program expands nothing at all, and then
  // also leaves the registry items unread and the stored companion files encrypted: when those
  // exist, one variable is always declared.
  std::string texts = data_ini_bytes(project_.config);
  for (const auto& [name, bytes] : project_.config.files) {
    texts += name == cf::k_registry_items_file ? common::unpack_data(bytes) : bytes;
  }
  texts += except_plain_ + interface_plain_ + plugin_settings_;
  const bool needs_one = project_.config.files.count(std::string(cf::k_registry_items_file)) ||
                         project_.config.files.count(std::string(cf::k_plugin_list_file)) ||
                         !except_plain_.empty() || !interface_plain_.empty();
  for (std::string_view builtin : builtin_variables()) {
    const std::string name(builtin);
    const bool used = texts.find(name) != std::string::npos;
    if (declared_.count(name) ||
        (!used && !(needs_one && declared_.empty() && builtin == cf::k_var_install_path))) {
      continue;
    }
    declared_.insert(name);
    variables_ += "[" + name + "]\r\n" + std::string(cf::k_variable_value_key) + "=\r\n";
  }
  if (variables_.empty()) return;
  project_.config.files[std::string(cf::k_variable_file)] = variables_;
  if (!var_data_.empty()) project_.config.files[std::string(cf::k_var_data_file)] = var_data_;
}

void Reader::read_exceptions(const toml::table& root) {
  auto list = tables(root, "exception_group");
  if (list.empty()) return;
  int i = 0;
  for (const toml::table* t : list) {
    const std::string where = "exception_group " + std::to_string(++i) + ": ";
    allow_only(*t, "exception_group.", {"directory", "files"});
    auto directory = text(*t, "directory", where + "directory");
    if (!directory || directory->empty()) problem(t, where + "directory is required");
    if (directory && directory->find(',') != std::string::npos) {
      problem(t->get("directory"), where + "directory cannot hold ','");
    }
    except_plain_ += directory.value_or("") + ",-1\r\n";
    auto files = text_list(*t, "files", where + "files");
    if (files.empty()) {
      problem(t, where +
                     "files must name at least one payload entry (a group without files "
                     "is not extracted)");
    }
    for (const auto& [node, name] : files) {
      std::string stored = gbk(node, name, where + "files");
      if (stored.find(',') != std::string::npos)
        problem(node, where + "a file name cannot hold ','");
      std::replace(stored.begin(), stored.end(), '/', '\\');
      except_plain_ += stored + ",0\r\n";
    }
  }
  const std::string stored = common::des_encrypt_text(except_plain_, JEV_EXCEPT_PASSWORD);
  project_.config.files[std::string(cf::k_exception_list_file)] = stored;
}

void Reader::read_plugins(const toml::table& root) {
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

// The information label's layout: a table of its parts, or the stored text as it is.
std::string Reader::info_layout(const toml::node* node, const std::string& what) {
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

void Reader::read_pictures_and_skin(const toml::table& root) {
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
      interface_plain_ = gbk(t->get("interface_texts"), crlf(*bytes), "skin.interface_texts");
      project_.config.files[std::string(cf::k_interface_texts_file)] =
          common::des_encrypt_text(interface_plain_, JEV_GUITEXT_PASSWORD);
    }
  }
  if (!skin.empty()) project_.config.files[in::k_file_skin] = skin;
}

// Paths the install expects inside the payload must be there.
void Reader::check_payload_paths() {
  std::error_code ec;
  if (project_.payload.empty()) {
    problem_at(0, "package.payload is required (the directory or 7z archive to install)");
    return;
  }
  if (!fs::is_directory(host_path(project_.payload), ec))
    return;  // an archive is not looked into here
  for (const auto& [line, relative, what] : payload_paths_) {
    if (relative.empty() || relative.find('%') != std::string::npos) continue;
    std::string native = common::gbk_to_utf8(relative);
    std::replace(native.begin(), native.end(), '\\', '/');
    if (!fs::exists(host_path(project_.payload) / host_path(native), ec)) {
      problem_at(line, what + ": " + common::gbk_to_utf8(relative) + " is not in the payload");
    }
  }
}

void Reader::warn_surprises() {
  const std::string mode = value_of(in::k_section_main, in::k_key_install_mode);
  const bool background = mode == in::k_mode_background;
  if (background && !project_.config.licence.empty() &&
      !common::is_true_text(value_of(in::k_section_main, in::k_key_agree_default))) {
    problem_at(install_mode_line_,
               "a background install with the licence not ticked (licence.agreed) never starts",
               true);
  }
  if (background && !value_of(in::k_section_main, in::k_key_install_password).empty()) {
    problem_at(install_mode_line_,
               "a background install cannot ask for the install password: it never starts", true);
  }
  std::error_code dir_ec;
  if (!value_of(in::k_section_main, in::k_key_install_password).empty() &&
      project_.archive_password.empty() && fs::is_directory(host_path(project_.payload), dir_ec)) {
    problem_at(0,
               "with install.password_md5 the payload directory is packed without a password: "
               "give install.password to encrypt it with the install password",
               true);
  }
  if (!value_of(in::k_section_main, in::k_key_install_password).empty() &&
      !value_of(in::k_section_main, in::k_key_safe).empty()) {
    problem_at(0, "install.payload_password is not used when an install password is set", true);
  }
  if (common::is_true_text(value_of(in::k_section_main, k_key_show_disk_space)) &&
      !has(in::k_section_main, k_key_unpacked_size)) {
    std::uint64_t total = 0;
    std::error_code ec;
    if (fs::is_directory(host_path(project_.payload), ec)) {
      for (const auto& entry : fs::recursive_directory_iterator(host_path(project_.payload), ec)) {
        if (entry.is_regular_file(ec)) total += entry.file_size(ec);
      }
      set(in::k_section_main, k_key_unpacked_size, std::to_string(total));
    } else {
      problem_at(0, "install.show_disk_space without install.payload_size shows 0 bytes needed",
                 true);
    }
  }
  const std::string shortcuts = value_of(cf::k_shortcut_section, cf::k_key_run_count);
  for (int i = 1; i <= std::atoi(shortcuts.c_str()); ++i) {
    const std::string target = value_of(cf::k_shortcut_section,
                                        std::string(cf::k_key_shortcut_target) + std::to_string(i));
    if (target == "%Uninst.exe%" &&
        value_of(in::k_section_main, in::k_key_generate_uninstaller) != "1") {
      problem_at(0,
                 "shortcut " + std::to_string(i) +
                     " points at the uninstaller, but uninstaller.create is not true: it is "
                     "not made",
                 true);
    }
  }
}

}  // namespace

std::string format_problem(const Problem& problem) {
  std::string out = problem.file;
  if (problem.line > 0) out += ":" + std::to_string(problem.line);
  return out + (problem.warning ? ": warning: " : ": error: ") + problem.message;
}

std::string data_ini_bytes(const ConfigContent& content) {
  std::vector<std::string> order;
  for (const IniEntry& e : content.ini) {
    if (std::find(order.begin(), order.end(), e.section) == order.end()) order.push_back(e.section);
  }
  std::string out;
  for (const std::string& section : order) {
    out += "[" + section + "]\r\n";
    for (const IniEntry& e : content.ini) {
      if (e.section == section) out += e.key + "=" + e.value + "\r\n";
    }
  }
  if (!content.licence.empty()) common::set_record(out, in::k_record_readme, content.licence);
  return out;
}

bool write_config_dir(const ConfigContent& content, const std::string& dir, std::string& error) {
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream out(host_path(dir) / host_path(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) error = "cannot write " + utf8_path(host_path(dir) / host_path(name));
    return static_cast<bool>(out);
  };
  if (!write(std::string(cf::k_data_ini_file), data_ini_bytes(content))) return false;
  for (const auto& [name, bytes] : content.files) {
    if (!write(name, bytes)) return false;
  }
  return true;
}

bool read_project(const std::string& path, Project& project, std::vector<Problem>& problems) {
  const std::size_t before = problems.size();
  project = Project{};
  project.path = path;
  toml::table root;
  std::ifstream in(host_path(path), std::ios::binary);
  if (!in) {
    problems.push_back({path, 0, "cannot open the project file", false});
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    root = toml::parse(text, path);
  } catch (const toml::parse_error& e) {
    problems.push_back(
        {path, static_cast<int>(e.source().begin.line), std::string(e.description()), false});
    return false;
  }
  Reader(path, project, problems).run(root);
  return std::none_of(problems.begin() + static_cast<std::ptrdiff_t>(before), problems.end(),
                      [](const Problem& p) { return !p.warning; });
}

}  // namespace jev::tools
