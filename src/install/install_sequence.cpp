// on_install_clicked, show_progress_page and run_install_sequence.
#include "install/install_sequence.h"

#include <optional>

#include "common/digest.h"
#include "common/exit_codes.h"
#include "common/text_rules.h"
#include "config/startup.h"
#include "install/exception_groups.h"
#include "install/finish_page.h"
#include "install/install_journal.h"
#include "install/install_path.h"
#include "install/install_texts.h"
#include "install/run_programs.h"
#include "install/transaction_texts.h"
#include "package/archive_signature.h"
#include "ui/ui_names.h"
#include "uninstall/uninstall_settings.h"

namespace jev::install {

namespace {

// Takes an install from the button click to the finish page or the end of the program.
// on_install_clicked settles the path and password, then lets check_payload test the archive
// before run_pre_extract_programs and run_install_sequence change anything. Both return an
// InstallResult, and the click handler alone turns it into a message and an exit code. The steps
// share config::State: install_started blocks a second run, and stop_requested, read after
// extraction, turns the result into a cancelled one.
constexpr std::uint32_t k_mb_icon_error = 0x10;
// 无法生成卸载程序
constexpr const char* k_text_uninstaller_failed =
    "\xCE\xDE\xB7\xA8\xC9\xFA\xB3\xC9\xD0\xB6\xD4\xD8\xB3\xCC\xD0\xF2";
// The payload's archive may follow the program image: "7z" goes back at this offset only when
// the file holds no valid signature at its start, and only in a payload copy this run made.
constexpr std::int64_t k_payload_signature_offset = 19;

bool is_background(const config::State& state) {
  return state.install_mode == k_mode_background;
}

// A refusal before anything is written: silent in the wizard, the end of a background run.
void refuse_start(InstallContext& context) {
  if (is_background(context.state)) context.main.end_program(common::k_exit_cannot_start);
}

// The repair writes into the file, so it goes only into a payload copy this run made: the
// package itself and volumes beside it belong to the user and are never changed.
void repair_payload_copy(config::State& state, const package::Io& io) {
  if (config::is_made_temp_file(state, state.payload_path)) {
    package::restore_archive_signature(io, state.payload_path, k_payload_signature_offset);
  }
}

const char* kind_text(archive::ErrorKind kind) {
  using archive::ErrorKind;
  switch (kind) {
    case ErrorKind::wrong_password:
      return k_text_wrong_password;
    case ErrorKind::crc_mismatch:
      return k_text_crc_error;
    case ErrorKind::unsupported:
      return k_text_unsupported;
    case ErrorKind::write_error:
      return k_text_write_error;
    case ErrorKind::unsafe_path:
      return k_text_unsafe_path;
    case ErrorKind::io_error:
      return k_text_read_error;
    // A failure without an archive error kind still needs a reason, so it gets the text for a
    // refused argument. Kinds not listed here fall to the damaged-data text.
    case ErrorKind::none:
      return k_text_refused;
    default:
      return k_text_damaged;
  }
}

bool payload_is_unusable(archive::ErrorKind kind) {
  // A wrong password is the user's or the package's setting, not damage to the file.
  return kind != archive::ErrorKind::wrong_password;
}

// Asks for the install password when one is configured; false when cancelled or wrong.
bool ask_install_password(InstallContext& context, std::string& password) {
  config::State& state = context.state;
  // With no password configured, the caller's value stays as it is, so the archive is opened with
  // state.safe_password.
  if (state.install_password.empty()) return true;
  const auto typed =
      context.platform.interaction.input_box(k_text_password_prompt, context.form().title(), true);
  // The state holds the MD5 hex digest, not the password, and the comparison is exact, including
  // letter case. The typed text itself is what goes on to the archive library.
  if (!typed || common::md5_hex(*typed) != state.install_password) return false;
  password = *typed;
  return true;
}

void finish_progress_display(InstallContext& context) {
  context.form().set_timer_period(ui::k_timer_progress, 0);
  context.state.install_progress = 100;
  context.form().set_value(ui::k_progress_bar, 100);
  context.main.refresh_skin();
}

void run_step(const std::function<void()>& step) {
  // Calling an empty std::function throws std::bad_function_call, so a step that was not provided
  // is passed over here.
  if (step) step();
}

}  // namespace

int exit_code_of(InstallStatus status) {
  switch (status) {
    case InstallStatus::completed:
    case InstallStatus::test_run:
      return common::k_exit_success;
    case InstallStatus::package_damaged:
      return common::k_exit_package_damaged;
    case InstallStatus::failed:
    case InstallStatus::uninstaller_failed:
      return common::k_exit_install_failed;
    case InstallStatus::cancelled:
      return common::k_exit_cancelled;
  }
  return common::k_exit_install_failed;
}

std::string failure_message(const InstallResult& result) {
  if (result.status == InstallStatus::package_damaged) {
    return std::string(k_text_package_damaged) + "\r\n" + kind_text(result.outcome.kind);
  }
  const bool uninstaller = result.status == InstallStatus::uninstaller_failed;
  std::string text = std::string(k_text_install_failed) +
                     (uninstaller ? k_text_uninstaller_failed : kind_text(result.outcome.kind));
  if (!result.outcome.failed_file.empty()) {
    text += std::string("\r\n") + k_text_file + result.outcome.failed_file;
  }
  return text + "\r\n" + k_text_nothing_changed;
}

bool is_test_run(const config::State& state) {
  // "test" together with another argument is an ordinary install.
  return state.launch_args.size() == 1 && state.launch_args[0] == "test";
}

void show_progress_page(InstallContext& context) {
  ui::Form& form = context.form();
  const config::Bytes& picture = context.state.installing_picture;
  if (!picture.empty()) {
    form.set_place(ui::k_install_picture, ui::Rect{0, 0, 588, 300});
    form.set_picture(ui::k_install_picture, picture);
    form.set_visible(ui::k_install_picture, true);
  } else {
    // Without a picture the control is removed rather than hidden, so later code cannot count on
    // it being there.
    form.remove(ui::k_install_picture);
  }
  context.main.show_page(3);
  context.main.refresh_skin();
}

InstallResult check_payload(InstallContext& context, const std::string& password) {
  config::State& state = context.state;
  InstallResult result;
  // The default status is completed, so a test run passes without the payload being touched or
  // read.
  if (is_test_run(state)) return result;
  const package::Io io = package::io_of(context.platform);
  // The repair has to come before the check, which would otherwise see a payload copy whose
  // signature is still missing.
  repair_payload_copy(state, io);
  const LibraryResult check = context.library.check_archive(state.payload_path, password);
  if (check.code != 0) {
    result.status =
        payload_is_unusable(check.kind) ? InstallStatus::package_damaged : InstallStatus::failed;
    result.outcome.kind = check.kind;
    result.outcome.message = check.message;
    // run_install_sequence, which does the clean-up on the normal path, is not reached after a
    // failed check, so the temporary files have to go here.
    config::cleanup_temp_files(state, io, true);
  }
  return result;
}

namespace {

// Both extractions put their files down under temporary names (swapped in once everything
// checked out); the main one also clears what a killed run left in the folders it writes.
ExtractOutcome extract_payload(InstallContext& context, const std::string& password) {
  config::State& state = context.state;
  // A close confirmed while files are written only asks for a stop: the library stops at its
  // next report, with no file cut in half, and the sequence rolls back.
  const ProgressReceiver receiver = install_progress_receiver(state, context.platform);
  state.extracting = true;
  const LibraryOptions groups_options{true, false};
  ExtractOutcome groups = extract_exception_groups(state, context.library, context.platform.files,
                                                   password, receiver, groups_options);
  context.journal->note_created_directories(groups.created_directories);
  context.journal->add_staged(groups.staged);
  ExtractOutcome outcome = std::move(groups);
  if (outcome.ok && !state.stop_requested) {
    ExtractRequest request{state.payload_path,   state.install_path,   false,       password,
                           state.included_files, state.excluded_files, {true, true}};
    outcome = extract_archive(context.library, context.platform.files, request, receiver);
    context.journal->note_created_directories(outcome.created_directories);
    context.journal->add_staged(outcome.staged);
  }
  return outcome;
}

// The earlier uninstaller files are copied aside first, so that a failed build leaves them as
// they were (or leaves none where there were none).
bool build_uninstaller_step(InstallContext& context) {
  config::State& state = context.state;
  if (state.generate_uninstaller != 1) return true;
  for (std::string_view name : {uninstall::k_file_uninst_exe, uninstall::k_file_uninst_dat}) {
    context.journal->keep_copy_of(state.install_path + "\\" + std::string(name));
  }
  state.uninstaller_failed_file.clear();
  run_step(context.build_uninstaller);
  return state.uninstaller_failed_file.empty();
}

InstallResult sequence_after_check(InstallContext& context, const std::string& password) {
  config::State& state = context.state;
  InstallJournal& journal = *context.journal;
  InstallResult result;
  result.outcome = extract_payload(context, password);
  config::cleanup_temp_files(state, package::io_of(context.platform), true);
  if (!result.outcome.ok && !state.stop_requested) {
    result.status = InstallStatus::failed;
    return result;
  }
  if (state.stop_requested) return result;
  std::string failed_target;
  if (!journal.swap_in_staged(failed_target)) {
    result.status = InstallStatus::failed;
    result.outcome.ok = false;
    result.outcome.kind = archive::ErrorKind::write_error;
    result.outcome.failed_file = failed_target;
    return result;
  }
  finish_progress_display(context);
  run_step(context.create_shortcuts);
  if (state.stop_requested) return result;
  run_step(context.write_uninstall_registration);
  state.created_directories = journal.created_directories();
  if (!build_uninstaller_step(context)) {
    result.status = InstallStatus::uninstaller_failed;
    result.outcome.ok = false;
    result.outcome.failed_file = state.uninstaller_failed_file;
    return result;
  }
  if (state.generate_uninstaller == 1 && !state.stop_requested) {
    run_step(context.write_uninstall_entry);
  }
  return result;
}

// Runs the transaction with the window's close turned into a request to stop (see
// ui::MainForm::on_close_request): a close confirmed at any point up to the commit rolls the
// installation back instead of ending the program half-way.
InstallResult run_transaction(InstallContext& context, const std::string& password) {
  config::State& state = context.state;
  state.extracting = true;
  InstallResult result = sequence_after_check(context, password);
  state.extracting = false;
  if (state.stop_requested) result.status = InstallStatus::cancelled;
  return result;
}

}  // namespace

InstallResult run_install_sequence(InstallContext& context, const std::string& password) {
  config::State& state = context.state;
  InstallResult result;
  if (is_test_run(state)) {
    result.status = InstallStatus::test_run;
    show_finish_page(context);
    return result;
  }
  std::optional<InstallJournal> own_journal;
  if (context.journal == nullptr) {
    own_journal.emplace(context.platform);
    context.journal = &*own_journal;
  }
  result = run_transaction(context, password);
  if (result.status != InstallStatus::completed) {
    context.journal->roll_back();
    state.created_directories.clear();
  } else {
    context.journal->commit();
    run_post_install_programs(context);
    show_finish_page(context);
  }
  if (own_journal) context.journal = nullptr;
  return result;
}

void on_install_clicked(InstallContext& context) {
  config::State& state = context.state;
  ui::Form& form = context.form();
  if (form.caption(ui::k_install_button) == k_text_uninstall_button &&
      context.run_uninstall_sequence) {
    form.remove(ui::k_install_picture);
    form.set_caption(ui::k_info_label, k_text_uninstalling);
    context.run_uninstall_sequence();
    return;
  }
  if (state.install_started) return;
  state.install_path = form.caption(ui::k_path_edit);
  if (!state.cmdline_install_path.empty()) state.install_path = state.cmdline_install_path;
  state.install_path = common::normalize_path(state.install_path);
  if (!form.checked(ui::k_licence_box)) return refuse_start(context);
  if (state.install_path.empty()) {
    if (!is_background(state)) {
      context.platform.interaction.message_box(k_text_fill_path, form.title(), k_mb_icon_error);
    }
    return refuse_start(context);
  }
  if (!check_install_path(context, state.install_path)) return refuse_start(context);
  std::string password = state.safe_password;
  if (!ask_install_password(context, password)) return refuse_start(context);
  state.payload_password = password;
  InstallJournal journal(context.platform);
  if (!is_test_run(state) && journal.lock_folder(state.install_path) == FolderLock::busy) {
    if (!is_background(state)) {
      context.platform.interaction.message_box(k_text_folder_busy, form.title(), k_mb_icon_error);
    }
    journal.roll_back();
    return refuse_start(context);
  }
  state.install_started = true;
  context.journal = &journal;

  show_progress_page(context);
  context.main.start_taskbar_progress();
  // Nothing is written or started before the payload's headers have been checked: a truncated
  // download is refused here rather than half installed.
  InstallResult result = check_payload(context, state.payload_password);
  if (result.status == InstallStatus::completed) {
    run_pre_extract_programs(context);
    result = run_install_sequence(context, state.payload_password);
  } else {
    journal.roll_back();
  }
  // The program may end below, which closes no file of its own accord.
  journal.release_lock();
  context.journal = nullptr;
  context.main.stop_taskbar_progress();

  if (result.status == InstallStatus::cancelled) {
    context.main.end_program(exit_code_of(result.status));
  }
  if (result.status == InstallStatus::package_damaged || result.status == InstallStatus::failed ||
      result.status == InstallStatus::uninstaller_failed) {
    const std::string message = failure_message(result);
    state.install_status_text.clear();
    form.set_caption(ui::k_status_label, message);
    if (!is_background(state)) {
      context.platform.interaction.message_box(message, form.title(), k_mb_icon_error);
    }
    context.main.end_program(exit_code_of(result.status));
  }
  if (is_background(state) || state.finish_page_state == -1) {
    run_step(context.before_ending_after_install);
    context.main.end_program(exit_code_of(result.status));
  }
  context.main.refresh_skin();
}

}  // namespace jev::install
