// setup_install_pages, apply_interface_pictures and the install-location lookups.
#include "install/page_setup.h"

#include <array>

#include "common/gbk_text.h"
#include "common/keyed_record.h"
#include "common/split_text.h"
#include "common/text_between.h"
#include "common/text_rules.h"
#include "config/action_records.h"
#include "config/config_value.h"
#include "config/ini_file.h"
#include "config/ini_file_io.h"
#include "config/registry_scope.h"
#include "install/install_texts.h"
#include "ui/ui_names.h"

namespace jev::install {

namespace {

using platform::RegRoot;

// Left coordinate that moves a control past the page's edge. The control keeps its checked state,
// and apply_interface_pictures moves it back by setting a normal left again.
constexpr int k_out_of_view = 999;

// The notice of the custom page (shown by the setting ml/fb): what it says follows from where
// the install directory came from.
constexpr const char k_notice_previous[] =
    "\xBC\xEC\xB2\xE2\xB5\xBD\xD2\xD1\xB0\xB2\xD7\xB0\xB9\xFD\xB1\xBE\xC8\xED\xBC\xFE"
    "\xA3\xAC\xB0\xB2\xD7\xB0\xCE\xBB\xD6\xC3\xD2\xD1\xC9\xE8\xCE\xAA\xD4\xAD\xC0\xB4"
    "\xB5\xC4\xC4\xBF\xC2\xBC\xA1\xA3";  // 检测到已安装过本软件，安装位置已设为原来的目录。
constexpr const char k_notice_choose[] =
    "\xC7\xEB\xC8\xB7\xC8\xCF\xB0\xB2\xD7\xB0\xCE\xBB\xD6\xC3\xA3\xBA\xBF\xC9\xD6\xB1"
    "\xBD\xD3\xCA\xE4\xC8\xEB\xA3\xAC\xBB\xF2\xB5\xE3\xBB\xF7\xA1\xB0\xE4\xAF\xC0\xC0"
    "\xA1\xB1\xD1\xA1\xD4\xF1\xCE\xC4\xBC\xFE\xBC\xD0\xA1\xA3";  // 请确认安装位置：可直接输入，或点击“浏览”选择文件夹。

// Pairs the spelling of a root in a configuration text with its enum value.
// parse_registry_value_path compares the spelling case-sensitively.
struct RootName {
  const char* name;
  RegRoot root;
};
constexpr std::array<RootName, 5> k_roots = {{
    {"HKEY_CLASSES_ROOT", RegRoot::classes_root},
    {"HKEY_CURRENT_CONFIG", RegRoot::current_config},
    {"HKEY_CURRENT_USER", RegRoot::current_user},
    {"HKEY_LOCAL_MACHINE", RegRoot::local_machine},
    {"HKEY_USERS", RegRoot::users},
}};

// An empty path and a failed read both give empty bytes, so callers cannot tell a missing file
// from an empty one. That makes every configuration file optional here.
config::Bytes read_file(platform::FileSystem& files, const std::string& path) {
  if (path.empty()) return {};
  const auto bytes = config::read_ini_file_bytes(files, path);
  if (!bytes) return {};
  return config::Bytes(bytes->begin(), bytes->end());
}

// Copies by iterator range rather than through a C string, so zero bytes inside a picture or skin
// survive the trip to text and back through as_bytes.
std::string as_text(const config::Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

config::Bytes as_bytes(const std::string& text) {
  return config::Bytes(text.begin(), text.end());
}

// Collects the pictures of one element's three states. Records are numbered from 1 and the array
// from 0, so the record `element` + "2" lands in images[1].
ui::SkinImages skin_images(const std::string& skin, const std::string& element) {
  ui::SkinImages images;
  for (int state = 1; state <= 3; ++state) {
    images[state - 1] = as_bytes(common::get_record_value(skin, element + std::to_string(state)));
  }
  return images;
}

// Runs before choose_install_path, which looks up the earlier installation by product_name, and
// before apply_text_layout, which puts the name and version into the label texts.
void read_identity(config::State& state, const config::IniFile& ini) {
  const auto value = [&ini](const char* key) { return ini.value(k_section_main, key); };
  state.product_name = value(k_key_product_name);
  state.archive_file_name = value(k_key_archive_file_name);
  state.company_name = value(k_key_company_name);
  state.product_version = value(k_key_product_version);
  state.install_password = value(k_key_install_password);
  state.main_program_name = value(k_key_main_program);
}

// File names are appended to config_dir with no separator added, so the separator has to be part
// of one of the two. A picture that cannot be read becomes empty and does not stop the others.
void read_pictures(config::State& state, platform::FileSystem& files) {
  const std::string& dir = state.config_dir;
  if (dir.empty()) return;  // nothing is read relative to the current directory
  state.page_picture = read_file(files, dir + k_file_page_picture);
  state.small_picture = read_file(files, dir + k_file_small_picture);
  state.large_picture = read_file(files, dir + k_file_large_picture);
  state.uninstaller_icon = read_file(files, dir + k_file_uninstaller_icon);
  state.installing_picture = read_file(files, dir + k_file_installing_picture);
}

void choose_install_path(InstallContext& context, const config::IniFile& ini) {
  config::State& state = context.state;
  const std::string prefer = ini.value(k_section_main, k_key_prefer_previous);
  state.install_path.clear();
  if (prefer.empty() || common::is_true_text(prefer)) {
    state.install_path = previous_install_location(context.platform, state.product_name);
    if (!state.install_path.empty() && state.ml_settings[2] == "s") {
      state.ml_settings[2] = k_fullwidth_bang;
    }
  }
  context.form().set_caption(ui::k_notice_label,
                             state.install_path.empty() ? k_notice_choose : k_notice_previous);
  if (state.install_path.empty()) {
    state.install_path = resolve_install_location(
        context.platform, ini.value(k_section_main, k_key_install_location));
  }
  if (state.ml_settings[2] == "e") state.ml_settings[2] = k_fullwidth_bang;
  context.form().set_caption(ui::k_path_edit, state.install_path);
}

// Takes the raw text of the data file rather than the parsed ini, because the licence is read as a
// keyed record. Must run after the default agreement has been set on the box, since an empty
// licence overrides that default.
void show_licence(InstallContext& context, const std::string& data_ini) {
  config::State& state = context.state;
  ui::Form& form = context.form();
  // A read-me stored as the empty placeholder is empty, not three control bytes.
  state.license_text = common::get_record_value(data_ini, k_record_readme);
  if (state.license_text.empty()) {
    form.set_left(ui::k_licence_box, k_out_of_view);
    form.set_left(ui::k_licence_link, k_out_of_view);
    // Nothing to agree to, and a box out of view cannot be ticked: without this a package
    // without licence whose default is "not agreed" could never be installed.
    form.set_checked(ui::k_licence_box, true);
  }
  form.set_caption(ui::k_licence_edit, state.license_text);
  form.set_multiline(ui::k_licence_edit, true);
}

}  // namespace

std::string read_registry_text(platform::Platform& platform, RegRoot root, const std::string& key,
                               const std::string& name) {
  std::string text;
  // The 64-bit view only through its scope; 32-bit Windows has just the one view read below.
  if (platform.system.is_64bit_windows()) {
    text = config::read_registry_text(platform.registry, platform.system, root, key, name);
  }
  if (text.empty()) {
    text = config::registry_value_text(
        platform.registry.read_value(root, key, name, platform::RegView::default_view));
  }
  return text;
}

// Splits at the last backslash after the root: "HKEY_CURRENT_USER\Software\App\Dir" gives the key
// "Software\App" and the value name "Dir". A trailing backslash gives an empty value name.
std::optional<RegistryPath> parse_registry_value_path(const std::string& text) {
  for (const RootName& root : k_roots) {
    // The backslash belongs to the prefix, so a longer word that merely begins with a root name
    // does not match.
    const std::string prefix = std::string(root.name) + "\\";
    if (text.rfind(prefix, 0) != 0) continue;
    const std::string rest = text.substr(prefix.size());
    std::size_t last = std::string::npos;
    // Advances by whole characters because the trail byte of a GBK character can have the same
    // code as a backslash; a plain byte search could cut a name in half.
    for (std::size_t pos = 0; pos < rest.size(); pos += common::char_length_at(rest, pos)) {
      if (rest[pos] == '\\') last = pos;
    }
    // "HKEY_USERS\Name" ends here: with no second backslash, key and value name cannot be told
    // apart.
    if (last == std::string::npos) return std::nullopt;
    return RegistryPath{root.root, rest.substr(0, last), rest.substr(last + 1)};
  }
  return std::nullopt;
}

// Once the opening and a later ")" are found, the result comes from the registry alone and text
// around the call is dropped. An opening without ")" is taken literally as a directory.
std::string resolve_install_location(platform::Platform& platform, const std::string& setting) {
  const std::size_t open = common::find_text(setting, k_getreg_open);
  if (open == std::string::npos || common::find_text(setting, ")", open) == std::string::npos) {
    return setting;
  }
  const auto path = parse_registry_value_path(common::text_between(setting, k_getreg_open, ")"));
  // Returns empty rather than the setting, so the unresolved GetReg text never becomes a directory
  // name.
  if (!path) return std::string();
  return read_registry_text(platform, path->root, path->key, path->value_name);
}

std::string previous_install_location(platform::Platform& platform,
                                      const std::string& product_name) {
  // Without a name the key would be the bare prefix, which belongs to no particular product.
  if (product_name.empty()) return std::string();
  return read_registry_text(platform, RegRoot::local_machine,
                            std::string(k_uninstall_key_prefix) + product_name,
                            k_value_install_location);
}

// Loads the data file once and uses it in two forms, as parsed ini for settings and as raw text
// for the licence record. The order matters: identity and ml_settings[2] come before
// choose_install_path, and the agreement default before show_licence. apply_interface_pictures
// later relies on the product name, version and licence text stored here.
void setup_install_pages(InstallContext& context) {
  config::State& state = context.state;
  platform::FileSystem& files = context.platform.files;
  // A path set beforehand wins over the default name in config_dir. With neither, the path stays
  // empty and the settings are parsed from an empty text.
  if (state.config_ini_path.empty() && !state.config_dir.empty()) {
    state.config_ini_path = state.config_dir + k_file_data_ini;
  }
  const std::string data_ini = as_text(read_file(files, state.config_ini_path));
  const config::IniFile ini = config::IniFile::parse(data_ini);
  read_identity(state, ini);
  read_pictures(state, files);
  state.auto_append_folder = config::read_ini_bool(ini, k_section_main, k_key_auto_append);
  state.browse_append_text = ini.value(k_section_main, k_key_browse_append);
  state.generate_uninstaller =
      config::read_ini_int(ini, k_section_main, k_key_generate_uninstaller);
  state.agree_default = config::read_ini_bool(ini, k_section_main, k_key_agree_default);
  // Read ahead of the other two slots because choose_install_path tests and may replace it;
  // reading it later would undo that replacement.
  state.ml_settings[2] = ini.value(k_section_ml, "fb");
  // Has to precede show_licence, which ticks the box when there is no licence. In the opposite
  // order a default of "not agreed" would clear that tick.
  context.form().set_checked(ui::k_licence_box, state.agree_default);
  context.form().set_visible(
      ui::k_custom_button,
      config::read_ini_bool(ini, k_section_visible, k_key_component_button_visible));
  state.finish_options_top = config::read_ini_int(ini, k_section_finish_list, k_key_finish_top);
  state.safe_password = ini.value(k_section_main, k_key_safe);
  state.payload_password = state.safe_password;
  state.registry_view = config::read_ini_bool(ini, k_section_main, k_key_registry_view) ? 64 : 32;
  choose_install_path(context, ini);
  if (!state.config_dir.empty())
    state.setup_icon = read_file(files, state.config_dir + k_file_setup_icon);
  show_licence(context, data_ini);
  config::read_action_records(state, files);
  state.uninstall_mode_setting = ini.value(k_section_main, k_key_uninstall_mode);
  state.switch_texts = {ini.value(k_section_switches, "jp"),
                        ini.value(k_section_switches, "hideend"),
                        ini.value(k_section_switches, "hp")};
  // Without a configuration directory the list keeps its previous content instead of being
  // emptied.
  if (!state.config_dir.empty()) {
    state.exception_list = as_text(read_file(files, state.config_dir + k_file_except));
  }
  state.ml_settings[0] = ini.value(k_section_ml, "ch");
  state.ml_settings[1] = ini.value(k_section_ml, "zwj");
}

// Field order is x, y, texts, font size, glow, effect, colour. The count is checked before
// anything is touched, so a short block leaves label and info_texts as they were.
void apply_text_layout(InstallContext& context, const std::string& layout) {
  config::State& state = context.state;
  const std::vector<std::string> fields = common::split_text(layout, k_layout_separator);
  if (fields.size() < 7) return;
  ui::Form& form = context.form();
  // Starts from the current rectangle because the block holds only a position; width and height
  // are kept.
  ui::Rect place = form.place(ui::k_info_label);
  place.x = config::text_to_int(fields[0]);
  place.y = config::text_to_int(fields[1]);
  form.set_place(ui::k_info_label, place);
  platform::TextLook look;
  look.custom = true;
  look.font_size = config::text_to_int(fields[3]);
  look.glow = fields[4] == k_layout_glow;
  look.effect = config::text_to_int(fields[5]);
  // Parsed as 64-bit and then narrowed, so colours above the signed 32-bit range keep their bits:
  // 4294967295 becomes 0xFFFFFFFF.
  look.colour = static_cast<std::uint32_t>(config::text_to_int64(fields[6]));
  form.set_text_look(ui::k_info_label, look);
  std::string texts = common::replace_all(fields[2], k_var_product_name, state.product_name);
  texts = common::replace_all(texts, k_var_version, state.product_version);
  const std::vector<std::string> pieces = common::split_text(texts, k_layout_text_separator);
  // Writes all three slots each time, so no text of an earlier layout remains: two pieces leave
  // the third slot empty, and a fourth piece is ignored.
  for (std::size_t i = 0; i < 3; ++i) state.info_texts[i] = i < pieces.size() ? pieces[i] : "";
}

// A non-empty `directory` selects uninstall mode. Either way the skin ends up in state.skin_file,
// and the layout and button pictures are taken from there. In install mode call it after
// setup_install_pages, whose licence text decides where the agreement controls go.
void apply_interface_pictures(InstallContext& context, const std::string& directory) {
  config::State& state = context.state;
  ui::Form& form = context.form();
  if (!state.config_dir.empty()) {
    state.skin_file = read_file(context.platform.files, state.config_dir + k_file_skin);
  }
  const bool uninstall = !directory.empty();
  std::string uninstall_product;
  if (uninstall) {
    const config::IniFile ini =
        config::IniFile::load(context.platform.files, directory + k_file_uninst_ini);
    uninstall_product = ini.value(k_section_uninstall, k_key_uninstall_product);
    const std::string skin_data = as_text(state.skin_data);
    // Replaces any skin just read from config_dir: in uninstall mode the skin comes from a record
    // inside state.skin_data.
    state.skin_file = as_bytes(common::get_record_value(skin_data, k_record_uninstall_skin));
    std::string frame =
        common::get_record_value(as_text(state.skin_file), k_record_uninstall_frame);
    // The fallback is looked up in the outer skin_data, not in the uninstall skin extracted from
    // it.
    if (frame.empty()) frame = common::get_record_value(skin_data, k_record_large_picture);
    form.set_picture(ui::k_skin_frame, as_bytes(frame));
  }
  const std::string skin = as_text(state.skin_file);
  // One skin carries a layout for each mode, told apart by the suffix: "1" for install, "2" for
  // uninstall.
  apply_text_layout(context, common::get_record_value(
                                 skin, std::string(k_skin_text_layout) + (uninstall ? "2" : "1")));
  form.set_skin(ui::k_custom_button, skin_images(skin, k_skin_custom_button));
  form.set_skin(ui::k_progress_bar, skin_images(skin, k_skin_progress));
  // Decided by the product name from the uninstall ini, not by the mode: if that name is empty,
  // the install button's pictures are used in uninstall mode too.
  form.set_skin(ui::k_install_button,
                skin_images(skin, uninstall_product.empty() ? k_skin_install_button
                                                            : k_skin_uninstall_button));
  form.set_skin(ui::k_finish_button, skin_images(skin, k_skin_finish_button));
  // An empty licence keeps its agreement controls out of view (placing them back here would
  // show a box that agrees to nothing).
  if (uninstall || !state.license_text.empty()) {
    // Undoes the out-of-view position set by show_licence. Uninstall mode restores both controls
    // whatever the licence text is.
    form.set_left(ui::k_licence_box, 25);
    form.set_left(ui::k_licence_link, 129);
  }
}

}  // namespace jev::install
