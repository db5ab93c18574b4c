// Install path rules, the browse button and the space label of the custom-install page.
#include "install/install_path.h"

#include "common/text_between.h"
#include "common/text_rules.h"
#include "install/byte_size.h"
#include "install/install_texts.h"
#include "install/library_command.h"
#include "ui/ui_names.h"

namespace jev::install {

namespace {

// Decides which directories an install may go to and passes the user's choice on to the state.
// check_install_path is the common gate for the browse button and the install button; it tests the
// form of the path first, then the two optional rules of ml_settings, and stops at the first one
// broken. After a successful browse the path goes to the edit box, from there to
// state.install_path, and only then is the space label updated, because the label takes its drive
// from that field.
constexpr std::uint32_t k_mb_icon_error = 0x10;
constexpr std::uint32_t k_mb_task_modal = 0x2000;

bool is_double_byte_range(unsigned char c) {
  return c >= 0x81 && c <= 0xFE;
}

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

// A background install has nobody to answer a message box: it ends with its exit code instead.
void refuse(InstallContext& context, const char* text) {
  if (context.state.install_mode == k_mode_background) return;
  context.platform.interaction.message_box(text, k_text_info_title,
                                           k_mb_icon_error | k_mb_task_modal);
}

}  // namespace

bool has_double_byte_text(const std::string& text) {
  // Writing the bound as i + 1 keeps an empty text from wrapping size() - 1 round to a huge
  // number.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (is_double_byte_range(static_cast<unsigned char>(text[i])) &&
        is_double_byte_range(static_cast<unsigned char>(text[i + 1]))) {
      return true;
    }
  }
  return false;
}

bool is_absolute_path(const std::string& path) {
  // "D:" and "D:\App" pass, but "D:App" does not: Windows resolves it against the current
  // directory of drive D.
  const bool drive = path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':' &&
                     (path.size() == 2 || is_separator(path[2]));
  const bool network =
      path.size() >= 3 && is_separator(path[0]) && is_separator(path[1]) && !is_separator(path[2]);
  return drive || network;
}

bool check_install_path(InstallContext& context, const std::string& path) {
  const auto& ml = context.state.ml_settings;
  // A relative directory would be resolved against whatever the current directory is.
  if (!is_absolute_path(path)) {
    refuse(context, k_text_path_wrong);
    return false;
  }
  if (common::is_true_text(ml[0]) && has_double_byte_text(path)) {
    refuse(context, k_text_path_has_chinese);
    return false;
  }
  // The part before the comma switches the rule on and the part after it names the entry. With
  // "app.exe" as the name and D:\App as the path, D:\App\app.exe must already exist, as a file or
  // a directory.
  if (common::is_true_text(common::text_between(ml[1], {}, ","))) {
    const std::string name = common::text_between(ml[1], ",");
    const std::string entry = path + "\\" + name;
    platform::FileSystem& files = context.platform.files;
    if (!files.is_directory(entry) && !files.exists(entry)) {
      refuse(context, k_text_path_wrong);
      return false;
    }
  }
  return true;
}

std::string browse_for_folder(InstallContext& context, const std::string& title) {
  return context.platform.shell.browse_for_folder(title, "").value_or("");
}

void on_browse_clicked(InstallContext& context) {
  std::string folder = browse_for_folder(context, k_text_choose_folder);
  if (folder.empty()) return;
  // A drive root "D:\" becomes "D:", which is_absolute_path still accepts, and the appended name
  // below then follows a single backslash.
  if (ends_with_backslash(folder)) folder.pop_back();
  // The folder is checked as chosen, before the configured name is appended; on_install_clicked
  // checks the complete path again.
  if (!check_install_path(context, folder)) return;
  std::string text = folder;
  if (context.state.auto_append_folder) text += "\\" + context.state.browse_append_text;
  context.form().set_caption(ui::k_path_edit, text);
  context.state.install_path = context.form().caption(ui::k_path_edit);
  update_disk_space_label(context);
}

void update_disk_space_label(InstallContext& context) {
  const config::State& state = context.state;
  if (!state.show_disk_space) return;
  std::uint64_t free = 0;
  if (!state.install_path.empty()) {
    const std::string drive = state.install_path.substr(0, 1) + ":\\";
    // The system reports KiB; whole KiB times 1024 as the wizard always showed it.
    free = context.platform.files.free_space(drive).value_or(0) / 1024 * 1024;
  }
  const std::string text = std::string(k_text_space_needed) +
                           format_byte_size(state.unpacked_size) + k_text_space_free +
                           format_byte_size(static_cast<std::int64_t>(free));
  context.form().set_caption(ui::k_disk_space_label, text);
}

}  // namespace jev::install
