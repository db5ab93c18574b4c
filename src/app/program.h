// The setup program from its entry to the end of its message loop: the process state, the main
// form, the archive library and the install steps, and the start-up that decides the run mode
// and prepares install mode inside the main form's creation.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "config/startup.h"
#include "config/state.h"
#include "install/engine_library.h"
#include "install/install_context.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "ui/main_form.h"
#include "ui/plugin_callbacks.h"
#include "ui/plugin_host.h"
#include "uninstall/uninstall_context.h"
#include "uninstall/uninstall_sequence.h"

namespace jev::app {

// Everything one run of the program holds; created once by start_program (or a test).
class Program {
 public:
  // `platform` and `windows` must outlive the object. `library` replaces the 7z engine (tests);
  // null uses the engine.
  Program(platform::Platform& platform, platform::WindowSystem& windows,
          install::ArchiveLibrary* library = nullptr);
  // Withdraws the program from the published plug-in callbacks.
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  config::State& state() { return state_; }
  ui::MainForm& main() { return main_; }
  install::InstallContext& context() { return context_; }
  ui::PluginHost& plugins() { return plugins_; }
  uninstall::UninstallContext& uninstall_context() { return uninstall_context_; }

  // Creates the window and runs on_main_window_created.
  void create_main_window();
  // The creation handler of the main form.
  void on_main_window_created();
  // The run mode: 0 none, 1 install (configuration prepared), 2 uninstall.
  int prepare_run_mode();

  // Step run in uninstall mode (the uninstall start-up).
  std::function<void()> uninstall_startup;
  // Loads the plug-ins at the end of the install set-up (or, when the program ends right after
  // a direct or background install, before it ends).
  std::function<void()> load_plugins;

 private:
  void set_up_install_mode();
  // The configuration's extraction through the install's archive library.
  config::ConfigExtractor config_extractor();
  // Whether this run installs in the background, as far as the configuration that could be
  // read tells (the default switches when none could): by switch or by configured mode.
  bool is_background_run();
  // A package that cannot be installed (damaged or incomplete: exit code 4) or a temporary
  // folder that cannot be written (exit code 2): the message (none in a background install)
  // and the end of the program; what this run put into the temporary folder is removed and
  // nothing else is written.
  [[noreturn]] void stop_on_startup_failure();
  // An image started by the uninstaller launcher that has no usable mode (its uninst.dat was
  // cut or damaged): the data-missing message (none with the background switch), exit code 7
  // for the launcher, which waits for it.
  [[noreturn]] void stop_unusable_uninstaller();
  void wire_install_buttons();
  void apply_component_ticks();
  // Plug-ins: the host as the form's broadcaster and as load_plugins, and this program as the
  // target of the published callbacks.
  void connect_plugins();
  // load_plugins, at most once per run.
  void load_plugins_once();
  // Uninstall mode: the start-up, the two starts of the sequence and the close handling.
  void wire_uninstall();
  void set_up_uninstall_mode();
  uninstall::CommandRunner command_runner();
  void extract_payload_member(const std::string& name, const std::string& folder,
                              const std::string& password);

  platform::Platform& platform_;
  platform::WindowSystem& windows_;
  config::State state_;
  ui::MainForm main_;
  install::EngineLibrary engine_;
  install::InstallContext context_;
  ui::PluginHost plugins_;
  uninstall::UninstallContext uninstall_context_;
  ui::CallbackTarget callbacks_;
  bool plugins_loaded_ = false;
};

// Fills the state's own path, run directory and launch arguments from the system.
void init_global_state(config::State& state, platform::System& system);

// The program entry: builds the program, shows the main form and runs the message loop;
// returns the loop's exit code.
int start_program(platform::Platform& platform, platform::WindowSystem& windows);

// Derives the configuration archive's key on a thread of its own (see
// config::prepare_configuration_key) from construction on, so that its 2^19 hashing steps run
// while the window system is set up, the window made and the package read. Construction
// returns once the thread has reached the hashing steps (or given up); joined on destruction (a
// run that ends the process early just takes it along). `platform` must outlive the object.
class KeyWarmUp {
 public:
  explicit KeyWarmUp(platform::Platform& platform);
  ~KeyWarmUp();
  KeyWarmUp(const KeyWarmUp&) = delete;
  KeyWarmUp& operator=(const KeyWarmUp&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable hashing_started_;
  bool hashing_ = false;
  std::thread thread_;
};

}  // namespace jev::app
