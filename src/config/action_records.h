// The lists of things to do that data.ini names: shortcuts to create, options offered on the
// finish page and programs to run before extraction, after installation and at uninstall.
// Read once during page set-up, after variables are expanded; each call appends to its lists.
#pragma once

#include <string>
#include <string_view>

#include "config/state.h"
#include "platform/platform.h"

namespace jev::config {

// Numbered key groups stop here: counts above it are read as this many (every item past the
// keys the file really has would read as empty anyway).
inline constexpr int k_max_record_count = 65535;

// The data.ini the records come from: config_ini_path when set, else config_dir + "data.ini",
// else empty (nothing is read).
std::string action_records_source(const State& state);

// Appends one record per item of section 新建快捷方式参数 to state.shortcuts.
void read_shortcut_records(State& state, platform::FileSystem& files);

// Appends one finish option.
void add_finish_option(State& state, std::string caption, std::string command, bool visible,
                       int ticked);

// A web address as the finish page opens it: "http://" put in front unless it starts with the
// four letters "http" (so secure addresses stay as they are).
std::string finish_web_address(std::string_view address);

// Appends the finish options: the main program (needs main_program_name, product_name and
// product_version), the other program, the web page, then the configured list.
void read_finish_options(State& state, platform::FileSystem& files);

// Appends the programs of section 解压后运行的参数 to pre_extract_programs or
// post_install_programs ("**" in a command becomes a double quote), and those of section
// 卸载时运行命令 to uninstall_programs (commands as written).
void read_run_programs(State& state, platform::FileSystem& files);

// The three readers in the order the page set-up calls them.
void read_action_records(State& state, platform::FileSystem& files);

}  // namespace jev::config
