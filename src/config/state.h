// The process-wide values of one run of the setup program: mode, paths, settings read from the
// package, record lists and progress values. One State is created at start and passed by
// reference; nothing else is global, so every test builds its own. Texts are GBK byte strings.
// Each layer adds the fields it owns in its own block below.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace jev::platform {
class File;
}  // namespace jev::platform

namespace jev::config {

using Bytes = std::vector<std::uint8_t>;
using Texts = std::vector<std::string>;

// Why the start-up of install mode stops.
enum class StartupFailure {
  none,
  // A file that carries package sections but names no mode in its tag, a configuration section
  // missing or not extractable, a package cut short: the package cannot be installed.
  package_damaged,
  // Writing into the temporary folder failed (disk full, no permission).
  temp_unwritable,
};

// Run modes.
inline constexpr int k_mode_none = 0;
inline constexpr int k_mode_install = 1;
inline constexpr int k_mode_uninstall = 2;

// A shortcut record of the configuration.
struct ShortcutRecord {
  std::string name;
  std::string target_file;
  std::string arguments;
  std::string locations;
  bool for_uninstall = false;
  std::string icon_file;
  std::string description;
};

// One run option of the finish page.
struct FinishOption {
  std::string caption;
  std::string command;
  bool visible = false;
  int ticked = 0;  // 0 ticked at first, -1 not ticked
};

// A program run before extraction, after installation or at uninstall.
struct RunRecord {
  std::string external;
  std::string command;
  bool hidden = false;
  bool wait = false;
};

struct State {
  // ---- start-up: mode and paths
  int run_mode = k_mode_none;
  Texts launch_args;
  std::string own_path;    // full path of the running executable
  std::string run_dir;     // its directory, without trailing backslash
  std::string config_dir;  // ends with a backslash when set
  std::string payload_path;
  std::string config_password;
  std::string install_mode;
  int finish_page_state = 0;
  std::string cmdline_install_path;
  bool show_disk_space = false;
  std::int64_t unpacked_size = 0;
  std::uint32_t temp_name_counter = 0;  // per-process counter of new temporary names
  // What this run made in the temporary folder; clean-up removes exactly these and nothing
  // else. made_config_dir is the configuration directory while it exists (with its trailing
  // backslash); made_temp_files are payload copies and joined volumes.
  std::string made_config_dir;
  std::vector<std::string> made_temp_files;
  // Why the start-up cannot go on; the program then ends with the matching exit code.
  StartupFailure startup_failure = StartupFailure::none;
  // This run's own folder in the temporary folder (with its trailing backslash; empty until
  // something is put there) and the lock that shows other runs it is in use.
  std::string run_folder;
  std::shared_ptr<platform::File> run_folder_lock;

  // ---- product identity and settings
  std::string product_name;
  std::string product_version;
  std::string company_name;
  std::string main_program_name;
  std::string archive_file_name;
  std::string install_password;
  std::string payload_password;
  std::string install_path;
  std::string config_ini_path;
  Bytes registry_data;
  Bytes uninstaller_data;
  std::string exception_list;
  Bytes skin_data;
  std::array<std::string, 3> switch_texts;
  std::array<std::string, 3> ml_settings;
  std::array<std::string, 3> info_texts;
  int uninstall_flags = 0;

  // ---- action records
  std::vector<ShortcutRecord> shortcuts;
  std::vector<FinishOption> finish_options;
  std::vector<RunRecord> pre_extract_programs;
  std::vector<RunRecord> post_install_programs;
  std::vector<RunRecord> uninstall_programs;

  // ---- extraction bookkeeping of the install
  int exception_group_count = 0;
  int completed_phase_count = 0;
  std::string excluded_files;
  std::string included_files;
  std::string extracted_files_log;
  std::string previous_report_name;
  bool first_report_done = false;

  // ---- progress shown by the wizard
  std::string install_status_text;
  int install_progress = 0;
  int taskbar_progress_value = 0;

  // ---- install pages and sequence (install layer)
  Bytes page_picture;        // 界面图片.jpg
  Bytes small_picture;       // 界面小图片.jpg
  Bytes large_picture;       // 界面大图片.jpg
  Bytes uninstaller_icon;    // 卸载程序图标.ico
  Bytes installing_picture;  // 界面安装时图像.jpg
  Bytes setup_icon;          // setup.ico
  Bytes skin_file;           // xgn.skn
  bool auto_append_folder = false;
  std::string browse_append_text;
  int generate_uninstaller = 0;  // 1: generate
  bool agree_default = false;
  int finish_options_top = 0;
  int registry_view = 32;  // 64 or 32
  std::string license_text;
  std::string uninstall_mode_setting;
  std::vector<std::string> finish_option_boxes;  // control names, one per finish option
  bool install_started = false;                  // an installation runs at most once
  std::string safe_password;                     // key safe: the payload password by default

  // ---- the window during an install extraction (install layer and main form)
  bool extracting = false;           // an install extraction runs: a confirmed close stops it
  bool stop_requested = false;       // the close question was answered Yes while extracting
  std::uint32_t last_pump_tick = 0;  // tick count of the last message pump of the extraction
  bool pumped_once = false;          // last_pump_tick holds a real tick

  // ---- what the install made, for its uninstaller and for a rollback (install layer)
  // Folders this installation created (each did not exist before it), in the order they were
  // made: the install directory and folders below it, exception-group folders, shortcut
  // folders and the program group. Folders that existed are never listed, so the uninstaller
  // never removes a folder of the user's or of the system.
  Texts created_directories;

  // ---- registration (uninstall layer)
  // One line per registry item the uninstaller deletes: REGpath + "\" + REGname + CR LF.
  std::string registry_removal_list;
  // Line for line with registry_removal_list: "key" when writing the item created its key
  // (the uninstaller may then delete the key once nothing else is in it), else empty (only the
  // value goes).
  std::string registry_removal_kinds;

  // ---- the uninstall run (uninstall layer)
  Texts uninstall_args;            // 1 install directory, 2 work directory, 3 on: switches
  Texts uninstall_paths;           // recorded files, after the keep filter
  Texts uninstall_registry_items;  // registry path + "\" + value name, one per flagged item
  Texts uninstall_registry_views;  // per registry item: "64" for the 64-bit view, else ""
  Texts uninstall_registry_kinds;  // per registry item: "key" when the install made the key
  Texts uninstall_directories;     // the folders the installation created (recorded)
  Texts uninstall_shortcut_files;  // the recorded shortcut files
  std::string uninstall_key_view;  // view the uninstall key was written in: "64" or "32"
  bool uninstall_started = false;  // run_uninstall runs at most once
  bool uninstall_vetoed = false;   // a plug-in refused the uninstall
  bool uninstall_done = false;     // run_uninstall went through to its end
  Texts uninstall_left_over;       // recorded items that could not be removed
  // Registry lines of removal list, in the order of registry_removal_list: "64" when the item
  // was written in the 64-bit view, else empty.
  std::string registry_removal_views;

  // ---- the uninstall settings, read once at start-up (uninstall layer)
  // The settings section of uninst.dat (INI text and records): every later step reads this, so
  // that nothing another run does to the work folder changes what this run removes.
  std::string uninstall_settings;
  // No recorded file of the product was found where the settings and the install directory
  // say: nothing was removed, and the uninstall does not count as done.
  bool uninstall_nothing_found = false;

  // ---- uninstaller generation (uninstall layer)
  // The uninstaller file that could not be made, empty while nothing failed. When set, no
  // uninst.dat is left and the install counts as failed: the product could not be uninstalled.
  std::string uninstaller_failed_file;

  // ---- plug-ins (ui layer). The stores only grow and never move what they hold, so every
  // address handed to a plug-in stays valid until the process ends.
  Texts plugin_modules;                            // "path，handle" per loaded DLL, in load order
  std::deque<std::string> plugin_text_store;       // text arguments, zero-terminated
  std::deque<std::string> plugin_byte_store;       // byte arguments
  std::deque<std::intptr_t> plugin_integer_store;  // integer arguments
  std::array<std::uint8_t, 20> plugin_block{};     // kept for plug-ins, never read (message 2001)
  Texts keep_list;  // files the uninstall keeps (plug-in message 2002)
};

}  // namespace jev::config
