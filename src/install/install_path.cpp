// Install path rules, the browse button and the space label of the custom-install page.
#include "install/install_path.h"

#include "common/text_between.h"
#include "common/text_rules.h"
#include "install/byte_size.h"
#include "install/install_texts.h"
#include "install/library_command.h"
#include "ui/ui_names.h"
#include "uninstall/earlier_uninstaller.h"
#include "uninstall/removal_guard.h"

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

// 所选目录中已安装了另一个程序： (then the product name)
constexpr char k_text_other_product[] =
    "\xCB\xF9\xD1\xA1\xC4\xBF\xC2\xBC\xD6\xD0\xD2\xD1\xB0\xB2\xD7\xB0\xC1\xCB\xC1\xED"
    "\xD2\xBB\xB8\xF6\xB3\xCC\xD0\xF2\xA3\xBA";
// \r\n请选择其他安装目录。
constexpr char k_text_choose_other[] =
    "\r\n\xC7\xEB\xD1\xA1\xD4\xF1\xC6\xE4\xCB\xFB\xB0\xB2\xD7\xB0\xC4\xBF\xC2\xBC\xA1\xA3";
// 所选目录中的卸载数据(uninst.dat)无法读取，可能属于另一个程序。
constexpr char k_text_unreadable_uninstaller[] =
    "\xCB\xF9\xD1\xA1\xC4\xBF\xC2\xBC\xD6\xD0\xB5\xC4\xD0\xB6\xD4\xD8\xCA\xFD\xBE\xDD"
    "(uninst.dat)\xCE\xDE\xB7\xA8\xB6\xC1\xC8\xA1\xA3\xAC\xBF\xC9\xC4\xDC\xCA\xF4\xD3\xDA"
    "\xC1\xED\xD2\xBB\xB8\xF6\xB3\xCC\xD0\xF2\xA1\xA3";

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
void refuse(InstallContext& context, const std::string& text) {
  if (context.state.install_mode == k_mode_background) return;
  context.platform.interaction.message_box(text, k_text_info_title,
                                           k_mb_icon_error | k_mb_task_modal);
}

// "x:", "\\server" or "\\server\share" in the comparable form of the removal guard.
bool is_root(const std::string& comparable) {
  if (comparable.size() == 2 && is_ascii_letter(comparable[0]) && comparable[1] == ':') {
    return true;
  }
  if (comparable.size() < 3 || comparable[0] != '\\' || comparable[1] != '\\') return false;
  const std::size_t server_end = comparable.find('\\', 2);
  return server_end == std::string::npos ||
         comparable.find('\\', server_end + 1) == std::string::npos;
}

// A folder the system names, or one above such a folder: what an uninstaller must never remove
// is no place to install into. A drive or share root is no such folder here (a whole drive may
// be given to a program; the uninstaller never removes a root itself).
bool is_system_folder(platform::Platform& platform, const std::string& path) {
  if (is_root(uninstall::comparable_path(path))) return false;
  if (uninstall::RemovalGuard(platform.system, platform.files).is_protected(path)) return true;
  for (const std::string& folder : platform.system.known_folders()) {
    if (uninstall::same_path(folder, path) || uninstall::is_inside(folder, path)) return true;
  }
  return false;
}

// The directory holds the uninstaller of another product: installing there would leave two
// products with one uninst.exe. The same product is an upgrade. A package that makes no
// uninstaller leaves the other one alone (it may add to that product).
std::optional<std::string> other_product_refusal(InstallContext& context, const std::string& path) {
  const config::State& state = context.state;
  if (state.generate_uninstaller != 1) return std::nullopt;
  using uninstall::EarlierUninstaller;
  const EarlierUninstaller earlier = uninstall::read_earlier_uninstaller(context.platform, path);
  switch (earlier.kind) {
    case EarlierUninstaller::Kind::none:
      return std::nullopt;
    case EarlierUninstaller::Kind::unreadable:
      return std::string(k_text_unreadable_uninstaller) + k_text_choose_other;
    case EarlierUninstaller::Kind::readable:
      break;
  }
  if (uninstall::is_same_product(earlier, state.product_name)) return std::nullopt;
  return k_text_other_product + earlier.product_name + k_text_choose_other;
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

bool check_path_rules(InstallContext& context, const std::string& path) {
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

bool check_install_location(InstallContext& context, const std::string& path) {
  // A "..", anywhere, leads to another folder than the text shows.
  if (uninstall::has_relative_step(path) || is_system_folder(context.platform, path)) {
    refuse(context, k_text_path_wrong);
    return false;
  }
  if (const std::optional<std::string> refusal = other_product_refusal(context, path)) {
    refuse(context, *refusal);
    return false;
  }
  return true;
}

bool check_install_path(InstallContext& context, const std::string& path) {
  return check_path_rules(context, path) && check_install_location(context, path);
}

std::string browse_for_folder(InstallContext& context, const std::string& title) {
  return context.platform.shell.browse_for_folder(title, "").value_or("");
}

void on_browse_clicked(InstallContext& context) {
  std::string folder = browse_for_folder(context, k_text_choose_folder);
  if (folder.empty()) return;
  if (ends_with_backslash(folder)) folder.pop_back();
  if (!check_path_rules(context, folder)) return;
  std::string text = folder;
  if (context.state.auto_append_folder) text += "\\" + context.state.browse_append_text;
  // Where the files would go: a picked C:\Program Files with the sub-folder added is fine.
  if (!check_install_location(context, text)) return;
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
