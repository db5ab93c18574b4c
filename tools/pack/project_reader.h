// The project reader's working state, shared by the files that read the project file's tables:
// the typed value helpers (each problem with its line), the data.ini being built, and the
// companion texts that the last steps (variables, checks) look through.
#pragma once

#define TOML_HEADER_ONLY 1
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "host_path.h"
#include "project.h"

namespace jev::tools {

// A drive, a root or a UNC path: not relative to the install directory.
bool is_absolute_windows_path(std::string_view path);
// `text` with every bare LF made CRLF.
std::string crlf(const std::string& text);

// Reads one parsed project file into `project`, appending every finding to `problems`.
class ProjectReader {
 public:
  ProjectReader(const std::string& path, Project& project, std::vector<Problem>& problems)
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
                  std::initializer_list<std::string_view> known);

  // ---- typed values: nullopt when the field is missing or wrong (wrong is also a problem)
  // The GBK form of a UTF-8 text; an error when a character has none.
  std::string gbk(const toml::node* node, const std::string& text, const std::string& what);
  std::optional<std::string> text(const toml::table& t, std::string_view name,
                                  const std::string& what);
  std::optional<bool> boolean(const toml::table& t, std::string_view name, const std::string& what);
  std::optional<std::int64_t> number(const toml::table& t, std::string_view name,
                                     const std::string& what, std::int64_t low, std::int64_t high);
  // A relative path inside the install directory, with backslashes.
  std::optional<std::string> install_relative(const toml::table& t, std::string_view name,
                                              const std::string& what);
  // A file beside the project: its bytes.
  std::optional<std::string> side_file(const toml::table& t, std::string_view name,
                                       const std::string& what);
  std::optional<std::string> side_file_at(const toml::node* node, const std::string& name,
                                          const std::string& what);
  // The GBK form of a side file's UTF-8 text (a leading byte order mark dropped); an error
  // naming the cause when the file is not UTF-8 or a character has no GBK form.
  std::string side_text(const toml::node* node, const std::string& bytes, const std::string& what);
  const toml::table* table(const toml::table& root, std::string_view name);
  // The tables of an array of tables ([[name]]).
  std::vector<const toml::table*> tables(const toml::table& root, std::string_view name);
  std::vector<std::pair<const toml::node*, std::string>> text_list(const toml::table& t,
                                                                   std::string_view name,
                                                                   const std::string& what);

  // ---- data.ini
  void set(std::string_view section, std::string_view key, std::string value);
  std::string bool_text(bool value);
  // A command as the publisher writes it: real double quotes, stored as "**".
  std::string command_text(const std::string& command);
  std::string value_of(std::string_view section, std::string_view key) const;
  bool has(std::string_view section, std::string_view key) const;

  // ---- the tables (project_reader_product.cpp, _records.cpp, _plugins.cpp, _pictures.cpp)
  void read_scalars(const toml::table& root);
  void read_specials(const toml::table& root);
  void default_switches();
  void read_shortcuts(const toml::table& root);
  void read_runs(const toml::table& root);
  void read_finish_options(const toml::table& root);
  void read_registry(const toml::table& root);
  void read_variables(const toml::table& root);
  void read_exceptions(const toml::table& root);
  void read_plugins(const toml::table& root);
  void read_pictures_and_skin(const toml::table& root);
  std::string info_layout(const toml::node* node, const std::string& what);
  // ---- checks across tables (project_reader.cpp)
  void check_payload_paths();
  void warn_surprises();

  std::string path_;
  std::filesystem::path base_;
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

}  // namespace jev::tools
