// The single-value fields of the project file and where each lives in data.ini.
#include "project_fields.h"

#include <algorithm>
#include <iterator>

#include "uninstall/uninstall_settings.h"

#include "config/config_texts.h"
#include "install/install_texts.h"

namespace jev::tools {

// The reader walks these rows instead of having code for each field: the kind picks the typed
// check, and the result is stored under the row's section and key. A new row in a known TOML table
// therefore needs no reader code. A row in a new table also needs that table's name in
// Reader::run, which refuses unknown names, and in the map of Reader::read_scalars, which checks
// the field names.
const std::vector<ScalarField>& scalar_fields() {
  namespace in = jev::install;
  namespace cf = jev::config;
  using K = FieldKind;
  // The choice lists come before `fields` because its rows copy them while it is being
  // initialised.
  static const std::vector<FieldChoice> install_modes = {{"normal", in::k_mode_normal},
                                                         {"direct", in::k_mode_direct},
                                                         {"background", in::k_mode_background}};
  // "normal" is stored as an empty text, so giving it writes the key with an empty value, which
  // differs from leaving the field out.
  static const std::vector<FieldChoice> uninstall_modes = {
      {"normal", ""},
      {"direct", uninstall::k_mode_direct_uninstall},
      {"background", uninstall::k_mode_background_uninstall}};
  // Two rows share the word "always". The reader takes the first row whose English word matches,
  // so path_hint = "always" is stored as "e"; the last row only matters to a lookup that goes by
  // the stored text. Swapping the two would change what is written.
  static const std::vector<FieldChoice> path_hints = {
      {"never", ""}, {"previous", "s"}, {"always", "e"}, {"always", in::k_fullwidth_bang}};
  // Table and section are independent: install.path_hint goes to section ml and payload.volumes to
  // the main section. Two rows must not share a section and key, because Reader::set replaces an
  // existing value and the later row would overwrite the earlier one. Rows of kind relative_path
  // are also looked up in the payload directory, so that kind fits only fields that name a file
  // the payload brings.
  static const std::vector<ScalarField> fields = {
      {"product", "name", in::k_section_main, in::k_key_product_name, K::text},
      {"product", "version", in::k_section_main, in::k_key_product_version, K::text},
      {"product", "publisher", in::k_section_main, in::k_key_company_name, K::text},
      {"product", "main_program", in::k_section_main, in::k_key_main_program, K::relative_path},
      {"product", "archive_name", in::k_section_main, in::k_key_archive_file_name, K::text},
      {"install", "location", in::k_section_main, in::k_key_install_location, K::text},
      {"install", "prefer_previous_location", in::k_section_main, in::k_key_prefer_previous,
       K::boolean_empty_true},
      {"install", "append_folder_on_browse", in::k_section_main, in::k_key_auto_append, K::boolean},
      {"install", "browse_folder_name", in::k_section_main, in::k_key_browse_append, K::text},
      {"install", "mode", in::k_section_main, in::k_key_install_mode, K::choice, install_modes},
      {"install", "show_finish_page", in::k_section_main, in::k_key_show_finish, K::boolean},
      {"install", "show_disk_space", in::k_section_main, k_key_show_disk_space, K::boolean},
      {"install", "payload_size", in::k_section_main, k_key_unpacked_size, K::number},
      {"install", "registry_64bit", in::k_section_main, in::k_key_registry_view, K::boolean},
      {"install", "payload_password", in::k_section_main, in::k_key_safe, K::text},
      {"install", "no_chinese_path", in::k_section_ml, k_key_ml_no_chinese, K::boolean},
      {"install", "path_hint", in::k_section_ml, k_key_ml_hint, K::choice, path_hints},
      {"switches", "path", in::k_section_switches, cf::k_key_path_switch, K::text},
      {"switches", "direct", in::k_section_switches, cf::k_key_direct_switch, K::text},
      {"switches", "hide_finish", in::k_section_switches, cf::k_key_hide_finish_switch, K::text},
      {"switches", "background", in::k_section_switches, cf::k_key_background_switch, K::text},
      {"licence", "agreed", in::k_section_main, in::k_key_agree_default, K::boolean},
      {"components", "button_visible", in::k_section_visible, in::k_key_component_button_visible,
       K::boolean},
      {"finish", "run_main_program", cf::k_finish_main_section, cf::k_key_show, K::boolean},
      {"finish", "program", cf::k_finish_program_section, cf::k_key_file_path, K::relative_path},
      {"finish", "program_caption", cf::k_finish_program_section, cf::k_key_option_caption,
       K::text},
      {"finish", "program_visible", cf::k_finish_program_section, cf::k_key_show, K::boolean},
      {"finish", "website", cf::k_finish_web_section, cf::k_key_web_address, K::text},
      {"finish", "website_caption", cf::k_finish_web_section, cf::k_key_option_caption, K::text},
      {"finish", "website_visible", cf::k_finish_web_section, cf::k_key_show, K::boolean},
      {"finish", "options_top", cf::k_finish_list_section, in::k_key_finish_top, K::number},
      {"uninstaller", "create", in::k_section_main, in::k_key_generate_uninstaller, K::one_or_zero},
      {"uninstaller", "mode", in::k_section_main, in::k_key_uninstall_mode, K::choice,
       uninstall_modes},
      {"payload", "volumes", in::k_section_main, cf::k_key_volume_count, K::number},
      {"payload", "volume_size", in::k_section_main, cf::k_key_volume_size, K::text},
  };
  // The table is built on the first call and lives until the program ends, so callers may keep
  // references to its rows.
  return fields;
}

// Reader::read_pictures_and_skin repeats these field names in its list of allowed keys. A picture
// added here but not there is refused as an unknown field.
const std::vector<NamedFile>& picture_fields() {
  namespace in = jev::install;
  // The second column is treated as GBK: the reader turns it into UTF-8 before using it as a name
  // in ConfigContent::files.
  static const std::vector<NamedFile> fields = {{"page", in::k_file_page_picture},
                                                {"small", in::k_file_small_picture},
                                                {"large", in::k_file_large_picture},
                                                {"installing", in::k_file_installing_picture},
                                                {"uninstaller_icon", in::k_file_uninstaller_icon},
                                                {"window_icon", in::k_file_setup_icon}};
  return fields;
}

// The stored text is only a prefix. The reader appends the number of the button state, counted
// from 1, so the second image of install_button goes into the record named by
// k_skin_install_button followed by "2".
const std::vector<NamedFile>& skin_elements() {
  namespace in = jev::install;
  // The reader allows three images per element and two for "progress_bar", which it recognises by
  // this field name. Renaming that row would let a third image through. The names are also
  // repeated in the reader's list of allowed [skin] keys.
  static const std::vector<NamedFile> elements = {{"install_button", in::k_skin_install_button},
                                                  {"uninstall_button", in::k_skin_uninstall_button},
                                                  {"finish_button", in::k_skin_finish_button},
                                                  {"custom_button", in::k_skin_custom_button},
                                                  {"progress_bar", in::k_skin_progress}};
  return elements;
}

// The reader searches the package's texts for these names and declares the ones it finds in
// variable.ini, so a name missing here is not declared by itself and stays unexpanded at install
// time.
const std::vector<std::string_view>& builtin_variables() {
  namespace cf = jev::config;
  // The order is that in which Reader::read_variables appends the declarations. It also affects
  // the fallback on k_var_install_path, which is taken only when nothing has been declared by the
  // time the loop reaches it.
  static const std::vector<std::string_view> names = {cf::k_var_product_name,
                                                      cf::k_var_version,
                                                      cf::k_var_company,
                                                      cf::k_var_main_exe,
                                                      cf::k_var_program_files,
                                                      cf::k_var_program_files_x86,
                                                      cf::k_var_temp_dir,
                                                      cf::k_var_windows_dir,
                                                      cf::k_var_system32,
                                                      cf::k_var_syswow64,
                                                      cf::k_var_fonts,
                                                      cf::k_var_menu_dir,
                                                      cf::k_var_install_path,
                                                      cf::k_var_desktop,
                                                      cf::k_var_my_document,
                                                      cf::k_var_user_name,
                                                      cf::k_var_run_path,
                                                      cf::k_var_ac,
                                                      cf::k_var_quick_launch,
                                                      cf::k_var_user_profile,
                                                      cf::k_var_app_data,
                                                      cf::k_var_last_in_path,
                                                      cf::k_var_et};
  return names;
}

bool is_folder_variable(std::string_view name) {
  namespace cf = jev::config;
  static const std::string_view folders[] = {
      cf::k_var_program_files, cf::k_var_program_files_x86, cf::k_var_temp_dir,
      cf::k_var_windows_dir,   cf::k_var_system32,          cf::k_var_syswow64,
      cf::k_var_fonts,         cf::k_var_menu_dir,          cf::k_var_install_path,
      cf::k_var_desktop,       cf::k_var_my_document,       cf::k_var_run_path,
      cf::k_var_quick_launch,  cf::k_var_user_profile,      cf::k_var_app_data,
      cf::k_var_last_in_path};
  return std::find(std::begin(folders), std::end(folders), name) != std::end(folders);
}

}  // namespace jev::tools
