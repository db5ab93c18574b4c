// The own command line and the install switches: what the system recorded, the program path
// skipped, and the configured switch texts looked for in the rest.
#include "config/command_line.h"

#include "common/gbk_text.h"
#include "common/text_rules.h"
#include "config/config_texts.h"
#include "config/ini_file.h"

namespace jev::config {
namespace {

// Cuts the program path off the recorded command line, looks for the configured switch texts in
// what remains and stores the outcome in State. read_command_line_switches runs the steps in
// order: the switch texts, with defaults filled in, must be known before apply_install_switches
// can search for them. Switches are matched as substrings, not as separate words, so one may stand
// anywhere in the arguments.
bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// The result is a view into the caller's text, so it must be copied before that text goes away.
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string with_default(std::string value, std::string_view fallback) {
  if (value.empty()) return std::string(fallback);
  return value;
}

// Drops every double quote, inner ones included, not just an outer pair.
std::string without_quotes(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '"') out.push_back(c);
  return out;
}

}  // namespace

std::string command_line_arguments(std::string_view full_command_line) {
  std::size_t cut = 0;
  if (!full_command_line.empty() && full_command_line.front() == '"') {
    // A quoted program path ends at the next quote; without one the whole text is the path.
    const std::size_t close = full_command_line.find('"', 1);
    if (close == std::string_view::npos) return {};
    // For "p q" -x with its quotes, close is 4 and cut is 5; trimming the rest leaves -x.
    cut = close + 1;
  } else {
    while (cut < full_command_line.size() && !is_blank(full_command_line[cut])) ++cut;
  }
  // When the path fills the whole text, cut equals its size, which substr accepts and answers with
  // an empty view.
  return std::string(trim_blanks(full_command_line.substr(cut)));
}

std::string read_own_command_line(platform::System& system) {
  return command_line_arguments(system.own_command_line());
}

InstallSwitches read_install_switches(platform::FileSystem& files,
                                      const std::string& data_ini_path) {
  InstallSwitches switches;
  if (!data_ini_path.empty()) {
    const IniFile ini = IniFile::load(files, data_ini_path);
    switches.path = ini.value(k_switch_section, k_key_path_switch);
    switches.direct = ini.value(k_switch_section, k_key_direct_switch);
    switches.hide_finish = ini.value(k_switch_section, k_key_hide_finish_switch);
    switches.background = ini.value(k_switch_section, k_key_background_switch);
  }
  // Defaults are filled in outside the block above, so a missing file path and an empty key end
  // the same way.
  switches.direct = with_default(std::move(switches.direct), k_default_direct_switch);
  switches.hide_finish =
      with_default(std::move(switches.hide_finish), k_default_hide_finish_switch);
  switches.background = with_default(std::move(switches.background), k_default_background_switch);
  return switches;
}

std::string install_path_after_switch(std::string_view args, std::string_view path_switch) {
  if (path_switch.empty()) return {};
  const std::size_t at = common::find_text(args, path_switch);
  if (at == common::k_not_found) return {};
  const std::string_view rest = args.substr(at + path_switch.size());
  // The whole argument in quotes, as launchers and deployment tools pass it ("/D=C:\a b"):
  // the path runs from the switch to the closing quote.
  if (at > 0 && args[at - 1] == '"') {
    const std::size_t close = rest.find('"');
    if (close != std::string_view::npos) return std::string(rest.substr(0, close));
  }
  if (rest.empty()) return {};
  // A quoted path: from the second character up to the last quote, when that quote comes
  // after the second character.
  const std::size_t last_quote = rest.rfind('"');
  const std::size_t second = common::char_length_at(rest, 0);
  if (last_quote != std::string_view::npos && last_quote > second)
    return without_quotes(rest.substr(second, last_quote - second));
  const std::size_t blank = rest.find(' ');
  return std::string(blank == std::string_view::npos ? rest : rest.substr(0, blank));
}

void apply_install_switches(State& state, const InstallSwitches& switches, std::string_view args) {
  if (!switches.path.empty())
    state.cmdline_install_path = install_path_after_switch(args, switches.path);
  // The order matters: with both switches present, the background assignment below overwrites this
  // one.
  if (common::contains_switch(args, switches.direct)) state.install_mode = k_mode_direct;
  if (common::contains_switch(args, switches.background)) state.install_mode = k_mode_background;
  if (common::contains_switch(args, switches.hide_finish)) state.finish_page_state = -1;
}

void read_command_line_switches(State& state, platform::Platform& platform) {
  // Only config_dir counts here, not config_ini_path as in action_records_source. An empty
  // directory yields an empty path rather than a bare file name, so no file is read and the
  // defaults apply.
  const std::string data_ini =
      state.config_dir.empty() ? std::string() : state.config_dir + std::string(k_data_ini_file);
  const InstallSwitches switches = read_install_switches(platform.files, data_ini);
  apply_install_switches(state, switches, read_own_command_line(platform.system));
}

}  // namespace jev::config
