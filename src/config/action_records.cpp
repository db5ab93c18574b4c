// Shortcut records, finish options and run lists from the numbered key groups of data.ini.
// Item i of a group is the key name followed directly by i in decimal.
#include "config/action_records.h"

#include <algorithm>
#include <utility>

#include "common/gbk_text.h"
#include "common/text_rules.h"
#include "config/config_texts.h"
#include "config/config_value.h"
#include "config/ini_file.h"

namespace jev::config {
namespace {

// Reads the keys of one data.ini; an empty source reads every value as empty.
class Source {
 public:
  // With an empty path nothing is loaded and a default IniFile stands in, so the readers below
  // need no separate case for a missing source.
  Source(platform::FileSystem& files, const std::string& path)
      : ini_(path.empty() ? IniFile() : IniFile::load(files, path)) {}

  std::string text(std::string_view section, std::string_view key) const {
    return ini_.value(section, key);
  }
  std::string item(std::string_view section, std::string_view key, int i) const {
    return text(section, std::string(key) + std::to_string(i));
  }
  // A flag is set only by the exact true text; a missing key reads as false.
  bool item_flag(std::string_view section, std::string_view key, int i) const {
    return common::is_true_text(item(section, key, i));
  }
  // A negative count becomes 0, so the loops from 1 to n do not run at all; 70000 becomes 65535.
  int count(std::string_view section, std::string_view key) const {
    return std::clamp(text_to_int(text(section, key)), 0, k_max_record_count);
  }

 private:
  IniFile ini_;
};

ShortcutRecord read_shortcut(const Source& source, int i) {
  const std::string_view s = k_shortcut_section;
  ShortcutRecord record;
  record.name = source.item(s, k_key_shortcut_name, i);
  record.target_file = source.item(s, k_key_shortcut_target, i);
  record.arguments = source.item(s, k_key_shortcut_arguments, i);
  record.locations = source.item(s, k_key_shortcut_locations, i);
  record.for_uninstall = source.item_flag(s, k_key_shortcut_for_uninstall, i);
  record.icon_file = source.item(s, k_key_shortcut_icon, i);
  record.description = source.item(s, k_key_shortcut_description, i);
  return record;
}

// The section is a parameter because the install and uninstall lists use the same key names. The
// phase is not part of the record; read_run_programs reads it separately.
RunRecord read_run(const Source& source, std::string_view section, int i) {
  RunRecord record;
  record.external = source.item(section, k_key_run_external, i);
  record.command = source.item(section, k_key_run_command, i);
  record.hidden = source.item_flag(section, k_key_run_hidden, i);
  record.wait = source.item_flag(section, k_key_run_wait, i);
  return record;
}

// A double quote, "%InstallPath%", a backslash, the relative path and a double quote.
std::string quoted_install_command(std::string_view relative) {
  // The quotes keep a path with blanks together as one program name. The variable is written out
  // as text and not expanded here: "a b.exe" gives "%InstallPath%\a b.exe" with the quotes
  // included.
  std::string command = "\"";
  command.append(k_var_install_path).append("\\").append(relative).append("\"");
  return command;
}

}  // namespace

// The file name is joined to config_dir without a separator, so config_dir must already end in
// one.
std::string action_records_source(const State& state) {
  if (!state.config_ini_path.empty()) return state.config_ini_path;
  if (state.config_dir.empty()) return {};
  return state.config_dir + std::string(k_data_ini_file);
}

void read_shortcut_records(State& state, platform::FileSystem& files) {
  const Source source(files, action_records_source(state));
  const int n = source.count(k_shortcut_section, k_key_run_count);
  // Items are numbered from 1. One whose keys are missing still adds a record with empty fields,
  // so the list grows by exactly n.
  for (int i = 1; i <= n; ++i) state.shortcuts.push_back(read_shortcut(source, i));
}

// `ticked` is a number and not a boolean: the list reader passes 0 when the item's flag is set and
// -1 when it is not, and the three fixed options pass 0.
void add_finish_option(State& state, std::string caption, std::string command, bool visible,
                       int ticked) {
  state.finish_options.push_back(
      FinishOption{std::move(caption), std::move(command), visible, ticked});
}

std::string finish_web_address(std::string_view address) {
  std::string web(address.substr(0, 4) == "http" ? "" : "http://");
  web.append(address);
  return web;
}

// The show flags do not all act alike. For the main program the flag decides whether the option
// exists; for the other program and the web page the option is added whenever its path or address
// is set, and the flag only becomes its visible field.
void read_finish_options(State& state, platform::FileSystem& files) {
  const Source source(files, action_records_source(state));
  const bool web_shown = common::is_true_text(source.text(k_finish_web_section, k_key_show));
  const bool program_shown =
      common::is_true_text(source.text(k_finish_program_section, k_key_show));
  const bool main_shown = common::is_true_text(source.text(k_finish_main_section, k_key_show));
  const std::string program_path = source.text(k_finish_program_section, k_key_file_path);
  const std::string web_address = source.text(k_finish_web_section, k_key_web_address);
  const std::string program_caption = source.text(k_finish_program_section, k_key_option_caption);
  const std::string web_caption = source.text(k_finish_web_section, k_key_option_caption);
  const int n = source.count(k_finish_list_section, k_key_list_count);

  if (!state.main_program_name.empty() && main_shown)
    add_finish_option(
        state, std::string(k_run_caption_prefix) + state.product_name + " " + state.product_version,
        quoted_install_command(state.main_program_name), true, 0);
  if (!program_path.empty())
    add_finish_option(state, program_caption, quoted_install_command(program_path), program_shown,
                      0);
  // Tested on the raw address, since the result of finish_web_address is never empty.
  if (!web_address.empty())
    add_finish_option(state, web_caption, finish_web_address(web_address), web_shown, 0);
  const std::string_view list = k_finish_list_section;
  // List items are added without a check for empty fields, and their program text is taken as
  // written, with no quotes or install path put around it.
  for (int i = 1; i <= n; ++i)
    add_finish_option(state, source.item(list, k_key_list_caption, i),
                      source.item(list, k_key_list_program, i),
                      source.item_flag(list, k_key_list_visible, i),
                      source.item_flag(list, k_key_list_ticked, i) ? 0 : -1);
}

void read_run_programs(State& state, platform::FileSystem& files) {
  const Source source(files, action_records_source(state));
  const int n = source.count(k_run_section, k_key_run_count);
  for (int i = 1; i <= n; ++i) {
    RunRecord record = read_run(source, k_run_section, i);
    // Done before the record is moved into either list, so both phases get real quotes: **a b** -x
    // becomes "a b" -x.
    record.command = common::replace_all(record.command, "**", "\"");
    // Any phase text other than the after-extraction one, a missing key included, puts the program
    // in the list that runs before extraction.
    if (source.item(k_run_section, k_key_run_phase, i) == k_phase_after_extract)
      state.post_install_programs.push_back(std::move(record));
    else
      state.pre_extract_programs.push_back(std::move(record));
  }
  const int m = source.count(k_uninstall_run_section, k_key_run_count);
  for (int i = 1; i <= m; ++i)
    state.uninstall_programs.push_back(read_run(source, k_uninstall_run_section, i));
}

// Each reader loads the source again and appends to lists the other two do not touch, so none
// relies on another's result.
void read_action_records(State& state, platform::FileSystem& files) {
  read_shortcut_records(state, files);
  read_finish_options(state, files);
  read_run_programs(state, files);
}

}  // namespace jev::config
