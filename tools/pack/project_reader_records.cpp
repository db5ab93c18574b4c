// The project reader's lists of records: [[shortcut]], [[run]] and [[uninstall_run]],
// [[finish.option]], [[registry]], [[variable]] and [[exception_group]].
#include <algorithm>
#include <iterator>
#include <set>
#include <string_view>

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

namespace {

// What makes `command` start outside the install directory ("a double quote", "a drive", ...),
// or empty when it is relative. A leading [sys=...] filter is skipped: the installer removes it
// after it has put the install directory in front. `folders` are the variables that expand to
// an absolute folder.
std::string absolute_start(std::string_view command, const std::set<std::string>& folders) {
  if (command.starts_with("[sys=") && command.find(']') != std::string_view::npos) {
    command.remove_prefix(command.find(']') + 1);
  }
  if (command.starts_with('"')) return "a double quote";
  if (command.starts_with("\\\\") || command.starts_with("//")) return "a UNC path";
  if (command.size() >= 2 && command[1] == ':') return "a drive";
  if (command.starts_with('\\') || command.starts_with('/')) return "a root folder";
  const std::size_t close = command.starts_with('%') ? command.find('%', 1) : std::string::npos;
  if (close != std::string_view::npos) {
    const std::string name(command.substr(0, close + 1));
    if (folders.count(name)) return name + ", an absolute folder";
  }
  return {};
}

const char* const k_roots[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER",
                               "HKEY_LOCAL_MACHINE", "HKEY_USERS"};

// The variables whose values begin with an absolute folder: the built-in folders and the
// project's own variables whose value is a path of that kind (GBK names, percent signs
// included).
std::set<std::string> folder_variables(const toml::table& root) {
  std::set<std::string> out;
  for (std::string_view builtin : builtin_variables()) {
    if (is_folder_variable(builtin)) out.insert(std::string(builtin));
  }
  const toml::array* list = root.get("variable") ? root.get("variable")->as_array() : nullptr;
  for (const toml::node& item : list ? *list : toml::array()) {
    const toml::table* t = item.as_table();
    if (!t) continue;
    const std::string name = t->get("name") ? t->get("name")->value_or(std::string()) : "";
    const std::string value = t->get("value") ? t->get("value")->value_or(std::string()) : "";
    const std::string full = name.starts_with("%") ? name : "%" + name + "%";
    if (!name.empty() && !absolute_start(common::utf8_to_gbk(value), out).empty()) {
      out.insert(common::utf8_to_gbk(full));
    }
  }
  return out;
}

}  // namespace

void ProjectReader::read_shortcuts(const toml::table& root) {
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

void ProjectReader::read_runs(const toml::table& root) {
  const std::set<std::string> folders = folder_variables(root);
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
      const std::string absolute = command ? absolute_start(*command, folders) : std::string();
      if (!external && !absolute.empty()) {
        problem(t->get("command"),
                where + "command begins with " + absolute +
                    ", but external is false: the installer puts the install directory in front "
                    "of such a command and nothing would start; set external = true, or give it "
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

void ProjectReader::read_finish_options(const toml::table& root) {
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

void ProjectReader::read_registry(const toml::table& root) {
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
        data = bytes->starts_with("\xFF\xFE") ? *bytes : side_text(file, *bytes, where + "file");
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

void ProjectReader::read_variables(const toml::table& root) {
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

void ProjectReader::read_exceptions(const toml::table& root) {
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

}  // namespace jev::tools
