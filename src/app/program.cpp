// Program: construction, the run-mode decision and the main form's creation handler.
#include "app/program.h"

#include "app/app_texts.h"
#include "app/crash_cleanup.h"
#include "app/launch_args.h"
#include "app/unpacking_view.h"
#include "common/exit_codes.h"
#include "common/split_text.h"
#include "common/text_rules.h"
#include "config/command_line.h"
#include "config/config_value.h"
#include "config/split_payload.h"
#include "config/startup.h"
#include "config/variables.h"
#include "install/extraction.h"
#include "install/finish_page.h"
#include "install/install_journal.h"
#include "install/install_path.h"
#include "install/install_sequence.h"
#include "install/install_texts.h"
#include "install/page_setup.h"
#include "install/shortcuts.h"
#include "package/file_handle.h"
#include "ui/ui_names.h"
#include "uninstall/registration.h"
#include "uninstall/uninstall_wizard_texts.h"
#include "uninstall/uninstaller_build.h"

namespace jev::app {

namespace {

constexpr int k_off_screen = -999;
constexpr std::uint32_t k_mb_icon_error = 0x10;

// Returns a reference that context_ keeps, so a given library must outlive the Program.
install::ArchiveLibrary& chosen_library(install::ArchiveLibrary* given,
                                        install::EngineLibrary& engine) {
  return given != nullptr ? *given : engine;
}

}  // namespace

Program::Program(platform::Platform& platform, platform::WindowSystem& windows,
                 install::ArchiveLibrary* library)
    : platform_(platform),
      windows_(windows),
      main_(state_, platform, windows),
      engine_(platform.files),
      context_{state_, platform, main_, chosen_library(library, engine_), {}, {}, {}, {}},
      plugins_(state_, platform),
      uninstall_context_{state_, platform, main_, {}},
      callbacks_{state_, main_, {}} {
  main_.set_cancel_exit_code(common::k_exit_cancelled);
  init_global_state(state_, platform.system);
  context_.create_shortcuts = [this] { install::create_shortcuts(context_); };
  // Registry writes go through the running installation's journal, so that a failure undoes
  // them; the uninstall entry is written only once the uninstaller exists.
  const auto registry_journal = [this]() -> uninstall::RegistryJournal* {
    return context_.journal ? &context_.journal->registry() : nullptr;
  };
  context_.write_uninstall_registration = [this, registry_journal] {
    uninstall::write_registry_items(state_, platform_, registry_journal());
  };
  context_.build_uninstaller = [this] {
    uninstall::UninstallContext uninstall{state_, platform_, main_, {}};
    uninstall::build_uninstaller(uninstall);
  };
  context_.write_uninstall_entry = [this, registry_journal] {
    uninstall::write_uninstall_entry(state_, platform_, registry_journal());
  };
  wire_install_buttons();
  connect_plugins();
  wire_uninstall();
}

void Program::wire_install_buttons() {
  using E = ui::ControlEvent;
  ui::Form& form = main_.form();
  form.on(ui::k_install_button, E::click, [this] { install::on_install_clicked(context_); });
  form.on(ui::k_install_button_2, E::click, [this] { install::on_install_clicked(context_); });
  form.on(ui::k_finish_button, E::click, [this] { install::on_finish_clicked(context_); });
  form.on(ui::k_browse_button, E::click, [this] { install::on_browse_clicked(context_); });
}

void Program::create_main_window() {
  main_.create();
  on_main_window_created();
}

config::ConfigExtractor Program::config_extractor() {
  return [this](const std::string& archive, const std::string& directory,
                const std::string& password) {
    install::ExtractRequest request{archive, directory, false, password, "", "", {}};
    const install::ExtractOutcome outcome =
        install::extract_archive(context_.library, platform_.files, request, {});
    if (outcome.ok) return config::ConfigExtraction::extracted;
    return outcome.kind == archive::ErrorKind::write_error ? config::ConfigExtraction::write_failed
                                                           : config::ConfigExtraction::damaged;
  };
}

int Program::prepare_run_mode() {
  const package::Io io = package::io_of(platform_);
  const config::ConfigExtractor extract = config_extractor();
  const int mode = config::prepare_config_steps(state_, io, extract);
  if (mode == config::k_mode_none) {
    if (platform_.system.launcher_linked()) stop_unusable_uninstaller();
    // A damaged tag: the configuration at the end of the package may still say whether this
    // is a background install.
    if (state_.startup_failure == config::StartupFailure::package_damaged) {
      config::unpack_package_configuration(state_, io, extract);
    }
  }
  if (state_.startup_failure != config::StartupFailure::none) stop_on_startup_failure();
  if (mode != config::k_mode_install) return mode;
  if (!state_.config_dir.empty()) {
    {
      UnpackingViewAdapter view(windows_, state_.own_path);
      config::prepare_payload(state_, platform_, view);
    }
    if (state_.startup_failure != config::StartupFailure::none) stop_on_startup_failure();
  }
  config::read_command_line_switches(state_, platform_);
  config::expand_variables(state_, platform_);
  state_.show_disk_space = common::is_true_text(
      config::read_config_value(platform_.files, state_.config_dir, k_key_show_disk_space));
  if (state_.show_disk_space) {
    state_.unpacked_size = config::text_to_int64(
        config::read_config_value(platform_.files, state_.config_dir, k_key_unpacked_size));
  }
  return config::k_mode_install;
}

bool Program::is_background_run() {
  // Without a readable configuration config_dir is empty and the default switches apply.
  config::read_command_line_switches(state_, platform_);
  std::string mode = state_.install_mode;
  if (mode.empty() && !state_.config_dir.empty()) {
    mode =
        config::read_config_value(platform_.files, state_.config_dir, install::k_key_install_mode);
  }
  return mode == install::k_mode_background;
}

void Program::stop_on_startup_failure() {
  const bool temp = state_.startup_failure == config::StartupFailure::temp_unwritable;
  if (!is_background_run()) {
    std::string folder = platform_.files.temp_folder();
    if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();  // "C:\" stays whole
    const std::string text =
        temp ? std::string(k_text_temp_unwritable) + folder + k_text_temp_unwritable_reason
             : std::string(install::k_text_package_damaged);
    platform_.interaction.message_box(text, main_.form().title(), k_mb_icon_error);
  }
  main_.end_program(temp ? common::k_exit_install_failed : common::k_exit_package_damaged);
}

void Program::stop_unusable_uninstaller() {
  std::string arguments;
  for (const std::string& argument : state_.launch_args) arguments += argument + " ";
  if (!common::contains_switch(arguments, config::k_default_background_switch)) {
    platform_.interaction.message_box(uninstall::k_text_data_missing, "", k_mb_icon_error);
  }
  // Reports to the launcher, which waits for this run's result, and ends at once.
  main_.exit_uninstaller(common::k_exit_uninstall_data_missing);
}

void Program::apply_component_ticks() {
  const std::string ticks =
      config::read_config_value(platform_.files, state_.config_dir, install::k_key_component_ticks);
  const auto items = common::split_text(ticks, install::k_fullwidth_comma);
  // The entries map by position to desktop, start menu and quick launch. With any other count the
  // boxes keep their present state.
  if (items.size() != 3) return;
  const char* boxes[3] = {ui::k_desktop_box, ui::k_start_menu_box, ui::k_quick_launch_box};
  for (int i = 0; i < 3; ++i) main_.form().set_checked(boxes[i], common::is_true_text(items[i]));
}

void Program::set_up_install_mode() {
  ui::Form& form = main_.form();
  install::setup_install_pages(context_);
  install::apply_interface_pictures(context_, "");
  form.set_icon(state_.setup_icon);
  form.set_title(state_.product_name + state_.product_version);
  apply_component_ticks();
  const auto value = [this](const char* key) {
    return config::read_config_value(platform_.files, state_.config_dir, key);
  };
  if (state_.install_mode.empty()) state_.install_mode = value(install::k_key_install_mode);
  if (state_.finish_page_state == 0) {
    state_.finish_page_state = common::is_true_text(value(install::k_key_show_finish)) ? 1 : -1;
  }
  form.set_picture(ui::k_skin_frame, state_.large_picture);
  if (!state_.install_mode.empty() && state_.install_mode != install::k_mode_normal) {
    // The install removes the configuration directory; its plug-ins load after it.
    plugins_.read_plugin_files();
    // A direct install runs in view: the window is up while page 3 shows the progress.
    if (state_.install_mode != install::k_mode_background) main_.set_window_visible(true);
    install::on_install_clicked(context_);
    if (state_.install_mode == install::k_mode_background) main_.set_window_visible(false);
  }
  form.set_caption(ui::k_disk_space_label, "");
  install::update_disk_space_label(context_);
  form.set_picture(ui::k_skin_frame, state_.large_picture);
  load_plugins_once();
}

void Program::on_main_window_created() {
  ui::Form& form = main_.form();
  form.set_left(ui::k_page_container, k_off_screen);
  form.set_visible(ui::k_page_container, false);
  // Published before either mode loads plug-ins, since a plug-in may look up the address in its
  // load-time entry.
  main_.publish_callback(ui::k_host_callback_prefix, ui::host_callback_address());
  main_.apply_initial_layout();
  state_.run_mode = prepare_run_mode();
  if (state_.run_mode == config::k_mode_uninstall) {
    form.set_caption(ui::k_info_label, "");
    // The start-up itself ends an uninstaller started without its two directories.
    if (uninstall_startup) {
      // The return skips the window display and the clean-up below, which leaves both to the
      // uninstall start-up.
      uninstall_startup();
      return;
    }
  } else if (state_.run_mode == config::k_mode_install) {
    set_up_install_mode();
  }
  // Also reached when the run mode is neither install nor uninstall.
  if (state_.install_mode != install::k_mode_background) main_.set_window_visible(true);
  config::cleanup_temp_files(state_, package::io_of(platform_), false);
}

void init_global_state(config::State& state, platform::System& system) {
  state.own_path = system.own_path();
  const std::size_t slash = state.own_path.rfind('\\');
  // "C:\\a\\setup.exe" gives "C:\\a", without a trailing backslash; a path with no backslash gives
  // an empty directory.
  state.run_dir = slash == std::string::npos ? std::string() : state.own_path.substr(0, slash);
  state.launch_args = split_launch_args(config::command_line_arguments(system.own_command_line()));
}

KeyWarmUp::KeyWarmUp(platform::Platform& platform) {
  thread_ = std::thread([this, &platform] {
    // The callback has to be called even when the key preparation gives up, or the constructor
    // would wait forever.
    config::prepare_configuration_key(package::io_of(platform), [this] {
      // Setting the flag under the mutex keeps the notification from being lost between the
      // waiter's test and its sleep.
      const std::lock_guard<std::mutex> lock(mutex_);
      hashing_ = true;
      hashing_started_.notify_one();
    });
  });
  // Until the hashing starts, the thread may wait on the system's library loader (Windows
  // starts a thread, and looks up hash functions, under the lock that loading takes): let it
  // get that far before the caller loads the window system's libraries.
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate covers spurious wake-ups and a thread that got there before the wait began.
  hashing_started_.wait(lock, [this] { return hashing_; });
}

KeyWarmUp::~KeyWarmUp() {
  // Destroying a joinable std::thread would terminate the process, and the thread still uses this
  // object and the platform.
  if (thread_.joinable()) thread_.join();
}

int start_program(platform::Platform& platform, platform::WindowSystem& windows) {
  Program program(platform, windows);
  const CrashCleanupScope crash_cleanup(program.state(), platform);
  program.create_main_window();
  const int code = windows.run_message_loop();
  config::cleanup_temp_files(program.state(), package::io_of(platform), true);
  return code;
}

}  // namespace jev::app
