// Running the configured programs: preprocessing of the command texts and the one runner that
// tells web addresses, relative command lines and absolute programs apart.
#include "install/run_programs.h"

#include "common/gbk_text.h"
#include "common/text_between.h"
#include "common/text_rules.h"
#include "install/install_texts.h"
#include "package/file_handle.h"
#include "package/temp_name.h"

namespace jev::install {

namespace {

// Opening of the system filter; the token runs up to the next "]", as in "[sys=64]tool.exe".
constexpr const char* k_sys_open = "[sys=";
// Serves twice: its presence marks a command as multi-line, and each occurrence becomes a line
// break in the batch file.
constexpr const char* k_multiline_marker = "%ET%";

// Drops quotes in the middle too, which turns "C:\My App"\run.exe, quoted only around the
// directory, into one plain path.
std::string without_quotes(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != '"') out += c;
  }
  return out;
}

// Searching backwards from position 0 can match only at the start, so a long command is not
// scanned. Case matters.
bool starts_with(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The blank that separates program and arguments: after the closing quote of a quoted program.
std::size_t split_point(const std::string& command) {
  // In "C:\My App"\run.exe /s the first blank is at 6 and the closing quote at 10, so the search
  // moves on to the blank at 19, before "/s". The result is npos when there are no arguments.
  std::size_t blank = command.find(' ');
  const std::size_t closing = command.size() > 1 ? command.find('"', 1) : std::string::npos;
  if (!command.empty() && command[0] == '"' && closing != std::string::npos) {
    while (blank != std::string::npos && blank < closing) blank = command.find(' ', blank + 1);
  }
  return blank;
}

// Builds the text of a non-external entry: the quoted install directory, then the command.
std::string inside_install_path(const config::State& state, const std::string& command) {
  // The quotes enclose the directory only. Its blanks are thereby protected, while blanks in the
  // command still separate program and arguments; split_point and without_quotes cope with this
  // form.
  return "\"" + state.install_path + "\"\\" + command;
}

}  // namespace

// Steps by whole GBK characters so that a trail byte equal to a backslash is not taken for a
// separator. The backslash itself is dropped: "C:\App\run.exe" gives "C:\App".
std::string directory_of(const std::string& path) {
  std::size_t last = std::string::npos;
  for (std::size_t pos = 0; pos < path.size(); pos += common::char_length_at(path, pos)) {
    if (path[pos] == '\\') last = pos;
  }
  return last == std::string::npos ? path : path.substr(0, last);
}

// An emptied command is the signal to skip it, so callers test for empty before running. On 64-bit
// Windows "[sys=32]a.exe" becomes empty, while "[sys=32,64]a.exe" becomes "a.exe". A token naming
// neither width empties the command on both systems.
void apply_os_filter(std::string& command, bool is_64bit_windows) {
  const std::string token = common::text_between(command, k_sys_open, "]");
  if (token.empty()) return;
  const bool f32 = token.find("32") != std::string::npos;
  const bool f64 = token.find("64") != std::string::npos;
  const std::string whole = std::string(k_sys_open) + token + "]";
  const std::size_t at = common::find_text(command, whole);
  if (at != std::string::npos) command.erase(at, whole.size());
  if (f32 && f64) return;
  if ((!is_64bit_windows && !f32) || (is_64bit_windows && !f64)) command.clear();
}

std::string prepare_multiline_command(config::State& state, platform::Platform& platform,
                                      const std::string& command) {
  std::string text = common::replace_all(command, k_multiline_marker, "\r\n");
  // The search runs on a lower-cased copy but the position is applied to the original, which works
  // because lowering ASCII letters keeps the length. The 7 is the length of "cmd /c " with its
  // trailing blank.
  const std::size_t cmd = common::find_text(common::ascii_lower(text), "cmd /c ");
  if (cmd != std::string::npos) text.erase(cmd, 7);
  const package::Io io = package::io_of(platform);
  const std::string path =
      package::new_temp_name(io, platform.files.temp_folder(), state.temp_name_counter) + ".bat";
  auto file = platform.files.open(path, platform::Access::write, platform::Share::none,
                                  platform::Disposition::create_always);
  if (file) file->write(text.data(), text.size());
  return "\"" + path + "\"";
}

// Expects `file` without quotes, since the working directory is cut straight from it.
void shell_execute_and_wait(platform::Platform& platform, const std::string& file,
                            const std::string& parameters, bool wait, bool hidden) {
  platform.processes.shell_execute(
      file, parameters, directory_of(file), "open",
      hidden ? platform::ShowWindow::hidden : platform::ShowWindow::normal, wait);
}

// Sorts the command into three cases, testing for a web address first because an address would
// otherwise fail the drive-letter test and be started as a process. `wait` and `hidden` have no
// effect on web addresses, nor on absolute programs started with `use_shell`.
void run_command_line(platform::Platform& platform, const std::string& command, bool wait,
                      bool hidden, bool use_shell) {
  const std::string plain = without_quotes(command);
  // Secure addresses are opened the same way as plain ones rather than started as programs.
  if (starts_with(plain, "http://") || starts_with(plain, "https://")) {
    platform.processes.shell_execute(plain, "", "", "", platform::ShowWindow::normal, false);
    return;
  }
  // Works on the original text, not on `plain`: without the quotes, blanks inside a directory name
  // could not be told from the separator.
  const std::size_t blank = split_point(command);
  const std::string program = blank == std::string::npos ? command : command.substr(0, blank);
  const std::string arguments = blank == std::string::npos ? "" : command.substr(blank + 1);
  const std::string file = without_quotes(program);
  // The second character decides: "C:\App\run.exe" continues below, while "notepad.exe a.txt" is
  // started here with its whole command line and original quotes. The length test guards the
  // index.
  if (file.size() < 2 || file[1] != ':') {
    platform.pump.pump_pending();
    platform.processes.create(
        command, "", hidden ? platform::ShowWindow::hidden : platform::ShowWindow::normal, wait);
    return;
  }
  if (use_shell) {
    platform.processes.shell_execute(file, arguments, directory_of(file), "",
                                     platform::ShowWindow::normal, false);
  } else {
    shell_execute_and_wait(platform, file, arguments, wait, hidden);
  }
}

// The install path is filled in and the filter applied before a batch file is written. Afterwards
// the text is only the file's quoted path, so the variable could no longer be replaced, and a
// filtered command would leave a needless file.
void run_pre_extract_programs(InstallContext& context) {
  config::State& state = context.state;
  for (const config::RunRecord& run : state.pre_extract_programs) {
    // External commands are taken as written; others are placed under the install directory.
    std::string text =
        common::is_true_text(run.external) ? run.command : inside_install_path(state, run.command);
    text = common::replace_all(text, k_var_install_path, state.install_path);
    apply_os_filter(text, context.platform.system.is_64bit_windows());
    if (common::contains_switch(text, k_multiline_marker)) {
      text = prepare_multiline_command(state, context.platform, text);
    }
    // Passing false for use_shell keeps the record's `wait` and `hidden` in force for absolute
    // programs.
    if (!text.empty()) run_command_line(context.platform, text, run.wait, run.hidden, false);
  }
}

// Goes through the records in list order; a record marked to wait holds up those after it. Only
// external commands can become batch files here.
void run_post_install_programs(InstallContext& context) {
  config::State& state = context.state;
  for (const config::RunRecord& run : state.post_install_programs) {
    std::string text;
    if (common::is_true_text(run.external)) {
      text = run.command;
      if (common::contains_switch(text, k_multiline_marker)) {
        text = prepare_multiline_command(state, context.platform, text);
      }
    } else {
      text = inside_install_path(state, run.command);
    }
    apply_os_filter(text, context.platform.system.is_64bit_windows());
    text = common::replace_all(text, k_var_install_path, state.install_path);
    // Shown before the start, since a command that waits returns only after its program has ended.
    context.main.show_status(k_text_running_program + text);
    if (!text.empty()) run_command_line(context.platform, text, run.wait, run.hidden, false);
  }
}

}  // namespace jev::install
