// Reading a project file: TOML through toml++, every field checked with the line it stands on,
// every problem collected before anything is given back. The tables themselves are read in
// project_reader_product.cpp, _records.cpp, _plugins.cpp and _pictures.cpp.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/codepage.h"
#include "common/gbk_text.h"
#include "common/keyed_record.h"
#include "common/text_rules.h"
#include "config/config_texts.h"
#include "host_path.h"
#include "install/install_texts.h"
#include "project.h"
#include "project_fields.h"
#include "project_reader.h"
#include "project_resources.h"
#include "project_volumes.h"
#include "side_text.h"

namespace jev::tools {

namespace fs = std::filesystem;
namespace in = jev::install;
namespace cf = jev::config;

// Catches a drive ("C:\x", and also "C:x"), a UNC path and a path from the root of the current
// drive. An empty text counts as relative, so callers that need a path test for emptiness
// themselves.
bool is_absolute_windows_path(std::string_view path) {
  return (path.size() >= 2 && path[1] == ':') || path.starts_with('\\') || path.starts_with('/');
}

// Adds the missing '\r' before a '\n' and leaves existing pairs alone: "a\nb\r\n" becomes
// "a\r\nb\r\n". The test for i == 0 keeps text[i - 1] inside the text when it starts with a line
// break. A lone '\r' stays as it is.
std::string crlf(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

void ProjectReader::allow_only(const toml::table& table, const std::string& where,
                               std::initializer_list<std::string_view> known) {
  for (auto&& [key, node] : table) {
    if (std::find(known.begin(), known.end(), key.str()) == known.end()) {
      problem_at(static_cast<int>(key.source().begin.line),
                 "unknown field " + where + std::string(key.str()));
    }
  }
}

std::string ProjectReader::gbk(const toml::node* node, const std::string& text,
                               const std::string& what) {
  std::string out = common::utf8_to_gbk(text);
  if (common::gbk_to_utf8(out) != text) {
    problem(node, what + " has characters outside code page 936: " + text);
  }
  return out;
}

std::optional<std::string> ProjectReader::text(const toml::table& t, std::string_view name,
                                               const std::string& what) {
  const toml::node* node = t.get(name);
  if (!node) return std::nullopt;
  if (!node->is_string()) {
    problem(node, what + " must be a text");
    return std::nullopt;
  }
  return gbk(node, node->value<std::string>().value_or(""), what);
}

std::optional<bool> ProjectReader::boolean(const toml::table& t, std::string_view name,
                                           const std::string& what) {
  const toml::node* node = t.get(name);
  if (!node) return std::nullopt;
  if (!node->is_boolean()) {
    problem(node, what + " must be true or false");
    return std::nullopt;
  }
  return node->value<bool>();
}

std::optional<std::int64_t> ProjectReader::number(const toml::table& t, std::string_view name,
                                                  const std::string& what, std::int64_t low,
                                                  std::int64_t high) {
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

std::optional<std::string> ProjectReader::install_relative(const toml::table& t,
                                                           std::string_view name,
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

std::optional<std::string> ProjectReader::side_file(const toml::table& t, std::string_view name,
                                                    const std::string& what) {
  const toml::node* node = t.get(name);
  if (!node) return std::nullopt;
  if (!node->is_string()) {
    problem(node, what + " must be a file name");
    return std::nullopt;
  }
  return side_file_at(node, *node->value<std::string>(), what);
}

std::optional<std::string> ProjectReader::side_file_at(const toml::node* node,
                                                       const std::string& name,
                                                       const std::string& what) {
  const fs::path path = host_path(name).is_absolute() ? host_path(name) : base_ / host_path(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem(node, what + ": file not found: " + utf8_path(path));
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ProjectReader::side_text(const toml::node* node, const std::string& bytes,
                                     const std::string& what) {
  const SideText decoded = decode_side_text(bytes);
  if (!decoded.problem.empty()) {
    problem(node, what + ": " + decoded.problem);
    return {};
  }
  std::string out = common::utf8_to_gbk(decoded.utf8);
  if (common::gbk_to_utf8(out) != decoded.utf8) {
    int line = 0;
    const std::string character = first_character_outside_gbk(decoded.utf8, line);
    problem(node, what + ": line " + std::to_string(line) +
                      " has a character outside code page 936: " + character);
  }
  return out;
}

const toml::table* ProjectReader::table(const toml::table& root, std::string_view name) {
  const toml::node* node = root.get(name);
  if (!node) return nullptr;
  if (!node->is_table()) {
    problem(node, std::string(name) + " must be a table ([" + std::string(name) + "])");
    return nullptr;
  }
  return node->as_table();
}

std::vector<const toml::table*> ProjectReader::tables(const toml::table& root,
                                                      std::string_view name) {
  std::vector<const toml::table*> out;
  const toml::node* node = root.get(name);
  if (!node) return out;
  const toml::array* array = node->as_array();
  if (!array) {
    problem(node, std::string(name) + " must be a list of tables ([[" + std::string(name) + "]])");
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

std::vector<std::pair<const toml::node*, std::string>> ProjectReader::text_list(
    const toml::table& t, std::string_view name, const std::string& what) {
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

void ProjectReader::set(std::string_view section, std::string_view key, std::string value) {
  for (IniEntry& e : project_.config.ini) {
    if (e.section == section && e.key == key) {
      e.value = std::move(value);
      return;
    }
  }
  project_.config.ini.push_back({std::string(section), std::string(key), std::move(value)});
}

std::string ProjectReader::bool_text(bool value) {
  return value ? in::k_true : std::string(k_false_text);
}

std::string ProjectReader::command_text(const std::string& command) {
  return common::replace_all_bytes(command, "\"", "**");
}

std::string ProjectReader::value_of(std::string_view section, std::string_view key) const {
  for (const IniEntry& e : project_.config.ini) {
    if (e.section == section && e.key == key) return e.value;
  }
  return {};
}

bool ProjectReader::has(std::string_view section, std::string_view key) const {
  for (const IniEntry& e : project_.config.ini) {
    if (e.section == section && e.key == key) return true;
  }
  return false;
}

void ProjectReader::run(const toml::table& root) {
  allow_only(root, "",
             {"package", "product", "install", "switches", "licence", "components", "finish",
              "uninstaller", "payload", "pictures", "skin", "shortcut", "run", "uninstall_run",
              "registry", "variable", "exception_group", "plugin"});
  read_scalars(root);
  read_specials(root);
  default_switches();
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

// Paths the install expects inside the payload must be there.
void ProjectReader::check_payload_paths() {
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

void ProjectReader::warn_surprises() {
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

std::string format_problem(const Problem& problem) {
  // Appended piece by piece: GCC 12 at -O3 sees a false overlap in ":" + std::to_string().
  std::string out = problem.file;
  if (problem.line > 0) {
    out += ':';
    out += std::to_string(problem.line);
  }
  out += problem.warning ? ": warning: " : ": error: ";
  out += problem.message;
  return out;
}

// Entries of a section may lie apart in content.ini; they come out together. The entries a.x, b.y,
// a.z give section a with x and z, then section b with y. The order inside a section is that of
// the list.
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
  // The licence has to come last: it is a keyed record appended to the text, not a section with
  // entries.
  if (!content.licence.empty()) common::set_record(out, in::k_record_readme, content.licence);
  return out;
}

// The directory has to exist. Writing stops at the first failure, and the files written up to then
// stay in place, so after a false result the directory may be incomplete.
bool write_config_dir(const ConfigContent& content, const std::string& dir, std::string& error) {
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream out(host_path(dir) / host_path(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test matters: buffered bytes may be written only now, and a full disk
    // would otherwise go unnoticed.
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
  read_project_resources(root, path, project, problems);
  ProjectReader(path, project, problems).run(root);
  return std::none_of(problems.begin() + static_cast<std::ptrdiff_t>(before), problems.end(),
                      [](const Problem& p) { return !p.warning; });
}

}  // namespace jev::tools
