// Expansion of the configuration's variables over the five text buffers, in the order of the
// sections of variable.ini: a value inserted by one variable is searched again by the ones that
// follow, while resource blocks go in last, in one pass, and are never searched.
#include "config/variables.h"

#include <utility>

#include "common/bytes.h"
#include "common/des_text.h"
#include "common/gbk_text.h"
#include "common/keyed_record.h"
#include "common/packed_data.h"
#include "common/text_rules.h"
#include "config/config_texts.h"
#include "config/config_value.h"
#include "config/ini_file.h"
#include "config/registry_scope.h"
#include "config/stored_files.h"
#include "platform/csidl.h"

namespace jev::config {
namespace {

// Whole file as bytes; empty when it is missing or unreadable.
std::string read_file(platform::FileSystem& files, const std::string& path) {
  auto file = files.open(path, platform::Access::read, platform::Share::read_write,
                         platform::Disposition::open_existing);
  if (!file) return {};
  std::string data;
  char buffer[65536];
  // Reads blocks of up to 64 KiB until a read returns zero or less. An error after the first block
  // ends the loop in the same way as the end of the file, and the bytes read so far are returned.
  for (std::int64_t got; (got = file->read(buffer, sizeof buffer)) > 0;)
    data.append(buffer, static_cast<std::size_t>(got));
  return data;
}

void write_file(platform::FileSystem& files, const std::string& path, std::string_view data) {
  auto file = files.open(path, platform::Access::write, platform::Share::none,
                         platform::Disposition::create_always);
  // A file that cannot be opened is skipped without a report. Since opening replaces the old file,
  // a shorter text leaves no tail of the longer one behind.
  if (file) file->write(data.data(), data.size());
}

// ---- built-in values

struct Context {
  // Holds references only and is built for a single rule call, so a rule must not keep it.
  const State& state;
  platform::Platform& platform;
};

std::string environment(const Context& c, const std::string& name) {
  return c.platform.system.environment(name).value_or(std::string());
}

// During expand_variables the edited texts stay in memory until write_back, so a rule that reads a
// setting here gets it as extracted, with any variable names in it still unexpanded.
std::string config_value(const Context& c, std::string_view key) {
  return read_config_value(c.platform.files, c.state.config_dir, key);
}

std::string windows_dir(const Context& c) {
  // Callers append tails such as "\Fonts" directly, so the result must not end in a backslash.
  return common::normalize_path(c.platform.system.windows_directory());
}

std::string special_folder(const Context& c, int csidl) {
  return common::normalize_path(c.platform.system.special_folder(csidl));
}

std::string program_files(const Context& c) {
  // A 32-bit process on 64-bit Windows is given "C:\Program Files (x86)" for this variable;
  // cutting the suffix yields "C:\Program Files". Where the suffix is absent the text passes
  // unchanged.
  return common::replace_all(environment(c, "ProgramFiles"), " (x86)", "");
}

// The 32-bit program files folder. A 32-bit process sees it as "ProgramFiles"; a 64-bit
// process on 64-bit Windows finds it under "ProgramFiles(x86)".
std::string program_files_x86(const Context& c) {
  platform::System& system = c.platform.system;
  if (system.is_64bit_process() && system.is_64bit_windows()) {
    // When this variable is not set, control falls through to the plain "ProgramFiles".
    if (auto x86 = system.environment("ProgramFiles(x86)")) return *x86;
  }
  return environment(c, "ProgramFiles");
}

// The native system folder: a 32-bit process on 64-bit Windows reaches it only through the
// "Sysnative" alias, which a 64-bit process does not have (it sees System32 as it is).
std::string system32(const Context& c) {
  platform::System& system = c.platform.system;
  const bool alias = system.is_64bit_windows() && !system.is_64bit_process();
  return windows_dir(c) + (alias ? "\\Sysnative" : "\\System32");
}

std::string user_name(const Context& c) {
  const std::string name = c.platform.system.user_name();
  // The limit is applied before the spaces are trimmed, so leading spaces count towards it.
  // Trimming single bytes cannot damage a double-byte character, because the second byte of a GBK
  // character is never a space.
  std::string_view cut = common::cut_at_char_boundary(name, k_max_user_name);
  while (!cut.empty() && cut.front() == ' ') cut.remove_prefix(1);
  while (!cut.empty() && cut.back() == ' ') cut.remove_suffix(1);
  return std::string(cut);
}

std::string run_path(const Context& c) {
  const std::string own = c.platform.system.own_path();
  const std::size_t slash = own.rfind('\\');
  return slash == std::string::npos ? std::string() : own.substr(0, slash);
}

std::string quick_launch(const Context& c) {
  const platform::WindowsVersion version = c.platform.system.version();
  // Windows Vista is version 6.0 and XP is 5.1, so the major number alone separates the two folder
  // layouts.
  const bool vista_or_later = version.major >= 6;
  return environment(c, "userprofile") +
         std::string(vista_or_later ? k_quick_launch_tail : k_quick_launch_tail_xp);
}

std::string my_document(const Context& c) {
  return common::normalize_path(
      read_registry_text(c.platform.registry, c.platform.system, platform::RegRoot::current_user,
                         std::string(k_shell_folders_key), std::string(k_personal_value)));
}

std::string last_install_path(const Context& c) {
  const std::string key = std::string(k_uninstall_key_prefix) + config_value(c, k_key_product_name);
  return read_registry_text(c.platform.registry, c.platform.system,
                            platform::RegRoot::local_machine, key,
                            std::string(k_install_location_value));
}

using BuiltinRule = std::string (*)(const Context&);
// The rule is a plain function pointer, so the lambdas in the table must not capture anything;
// what they need reaches them through Context.
struct Builtin {
  std::string_view name;
  BuiltinRule rule;
};

// Each built-in, with the rule that computes its value.
constexpr Builtin k_builtins[] = {
    {k_var_product_name, [](const Context& c) { return config_value(c, k_key_product_name); }},
    {k_var_version, [](const Context& c) { return config_value(c, k_key_product_version); }},
    {k_var_company, [](const Context& c) { return config_value(c, k_key_company_name); }},
    {k_var_main_exe, [](const Context& c) { return config_value(c, k_key_main_program); }},
    {k_var_program_files, program_files},
    {k_var_program_files_x86, program_files_x86},
    {k_var_temp_dir,
     [](const Context& c) { return common::normalize_path(c.platform.files.temp_folder()); }},
    {k_var_windows_dir, windows_dir},
    {k_var_system32, system32},
    {k_var_syswow64, [](const Context& c) { return windows_dir(c) + "\\SysWoW64"; }},
    {k_var_fonts, [](const Context& c) { return windows_dir(c) + "\\Fonts"; }},
    {k_var_menu_dir,
     [](const Context& c) { return special_folder(c, platform::k_csidl_programs); }},
    {k_var_install_path, [](const Context&) { return std::string(k_var_install_path); }},
    {k_var_desktop,
     [](const Context& c) { return special_folder(c, platform::k_csidl_desktopdirectory); }},
    {k_var_my_document, my_document},
    {k_var_user_name, user_name},
    {k_var_run_path, run_path},
    {k_var_ac, [](const Context&) { return std::string(k_var_ac); }},
    {k_var_quick_launch, quick_launch},
    {k_var_user_profile, [](const Context& c) { return environment(c, "userprofile"); }},
    {k_var_app_data, [](const Context& c) { return special_folder(c, platform::k_csidl_appdata); }},
    {k_var_last_in_path, last_install_path},
    {k_var_et, [](const Context&) { return std::string(k_var_et); }},
};

}  // namespace

std::optional<std::string> builtin_variable_value(std::string_view name, const State& state,
                                                  platform::Platform& platform) {
  // A built-in whose value is empty still returns a filled optional, unlike an unknown name, so
  // expand_variables does not fall back to variable.ini for it. The install path, k_var_ac and
  // k_var_et return their own names, which leaves them standing in the texts after substitution.
  for (const Builtin& builtin : k_builtins)
    if (builtin.name == name) return builtin.rule(Context{state, platform});
  return std::nullopt;
}

bool is_resource_placeholder(std::string_view value) {
  // substr stops at the end of a value shorter than the prefix, so such a value, the empty one
  // included, just fails to match.
  return value.substr(0, k_resource_prefix.size()) == k_resource_prefix;
}

std::string resource_block(std::string_view var_data, std::string_view placeholder) {
  std::string block = common::get_record(var_data, placeholder);
  // The marker for an empty record is turned back into empty text; otherwise the marker itself
  // would be inserted in place of the placeholder.
  if (block == common::k_empty_placeholder) block.clear();
  return block;
}

std::string replace_placeholders(std::string_view buffer,
                                 const std::vector<std::string>& placeholders,
                                 const std::vector<std::string>& blocks) {
  // Both lists are read with the same index, so blocks needs an entry for each placeholder. A
  // placeholder that lacks the resource prefix would never be found; expand_variables adds only
  // values that passed is_resource_placeholder.
  if (placeholders.empty()) return std::string(buffer);
  std::string out;
  out.reserve(buffer.size());
  // First byte of buffer not yet copied to out. The search runs over buffer while blocks go to
  // out, which is why inserted content is not scanned.
  std::size_t done = 0;
  // Every placeholder starts with the resource prefix: find that, then the longest match there.
  for (std::size_t at = common::find_text(buffer, k_resource_prefix); at != common::k_not_found;
       at = common::find_text(buffer, k_resource_prefix, at)) {
    // An index equal to the number of placeholders means that none has matched yet.
    std::size_t best = placeholders.size();
    for (std::size_t i = 0; i < placeholders.size(); ++i) {
      // The longest match wins: with placeholders ending in "1" and "12", text ending in "12" must
      // take the second, or a stray "2" would remain. For equal texts the first entry is kept.
      const bool matches = buffer.substr(at, placeholders[i].size()) == placeholders[i];
      if (matches &&
          (best == placeholders.size() || placeholders[i].size() > placeholders[best].size()))
        best = i;
    }
    if (best == placeholders.size()) {
      // Steps over one whole character, so the search does not resume inside a double-byte one.
      // `done` stays where it is, and the skipped text is copied with the next piece.
      at += common::char_length_at(buffer, at);
      continue;
    }
    // For "ab" + a 3-byte placeholder + "cd", `at` is 2 and `done` is 0: "ab" is copied, then the
    // block, and both positions become 5. The append after the loop adds "cd".
    out.append(buffer.substr(done, at - done));
    out.append(blocks[best]);
    at += placeholders[best].size();
    done = at;
  }
  out.append(buffer.substr(done));
  return out;
}

std::string substitute_registry_items(std::string_view registry_items, std::string_view name,
                                      std::string_view value) {
  std::string items(registry_items);
  // Registry items take values with doubled backslashes inside the k_qft_open and k_qft_close
  // marks and plain values elsewhere: C:\App goes in as C:\\App in the first case.
  const std::string escaped = common::replace_all(value, "\\", "\\\\");
  if (escaped != value) {
    const std::string wrapped =
        std::string(k_qft_open) + std::string(name) + std::string(k_qft_close);
    // The wrapped form has to go first. The plain replacement below also matches the name between
    // the marks, and would put the value there with single backslashes and leave the marks around
    // it.
    items = common::replace_all(items, wrapped, escaped);
  }
  return common::replace_all(items, name, value);
}

namespace {

// The five texts the variables are expanded in.
struct Buffers {
  std::string data_ini;
  std::string registry_items;
  std::string plugin_list;
  std::string interface_texts;
  std::string exception_list;

  // Leaves out registry_items, which follows its own backslash rule; callers must handle that text
  // separately.
  template <typename Edit>
  void for_each_text(Edit edit) {
    edit(data_ini);
    edit(plugin_list);
    edit(interface_texts);
    edit(exception_list);
  }
};

std::string config_file(platform::FileSystem& files, const std::string& dir,
                        std::string_view name) {
  return read_file(files, dir + std::string(name));
}

// The four stored files as extracted, each with its length.
std::string uninstaller_files(platform::FileSystem& files, const std::string& dir,
                              const std::string& plugin_list, const std::string& var_data) {
  return join_stored_files({plugin_list, config_file(files, dir, k_plugin_store_file), var_data,
                            config_file(files, dir, k_variable_file)});
}

Buffers load_buffers(platform::FileSystem& files, const std::string& dir) {
  Buffers buffers;
  buffers.data_ini = config_file(files, dir, k_data_ini_file);
  const std::string packed = config_file(files, dir, k_registry_items_file);
  if (!packed.empty()) buffers.registry_items = common::unpack_data(packed);
  buffers.plugin_list = config_file(files, dir, k_plugin_list_file);
  // These two texts are stored encrypted and are held here as plain text, since variable names
  // could not be found in the encrypted form.
  buffers.interface_texts = common::des_decrypt_text(
      config_file(files, dir, k_interface_texts_file), JEV_GUITEXT_PASSWORD);
  buffers.exception_list =
      common::des_decrypt_text(config_file(files, dir, k_exception_list_file), JEV_EXCEPT_PASSWORD);
  return buffers;
}

void substitute_variable(Buffers& buffers, const std::string& name, const std::string& value) {
  buffers.registry_items = substitute_registry_items(buffers.registry_items, name, value);
  buffers.for_each_text([&](std::string& text) { text = common::replace_all(text, name, value); });
}

// The interface texts and the exception list go back decrypted, so load_buffers must not be run
// again on this directory. The registry items are not written; they leave through
// state.registry_data.
void write_back(platform::FileSystem& files, const std::string& dir, const Buffers& buffers) {
  write_file(files, dir + std::string(k_data_ini_file), buffers.data_ini);
  write_file(files, dir + std::string(k_plugin_list_file), buffers.plugin_list);
  write_file(files, dir + std::string(k_interface_texts_file), buffers.interface_texts);
  write_file(files, dir + std::string(k_exception_list_file), buffers.exception_list);
}

}  // namespace

void expand_variables(State& state, platform::Platform& platform) {
  if (state.config_dir.empty()) return;
  platform::FileSystem& files = platform.files;
  const std::string& dir = state.config_dir;
  const IniFile variables = IniFile::load(files, dir + std::string(k_variable_file));
  const std::vector<std::string> names = variables.section_names();
  // Used twice: stored unchanged in the uninstaller's data, and searched by resource_block for the
  // content of resource variables. The uninstaller's parts are gathered before write_back, so they
  // too hold the files as extracted.
  const std::string var_data = config_file(files, dir, k_var_data_file);
  // The uninstaller needs the plug-in files whether or not the package declares variables:
  // without them an uninstall-mode plug-in could neither refuse the uninstall nor keep files.
  state.uninstaller_data = common::to_bytes(
      uninstaller_files(files, dir, config_file(files, dir, k_plugin_list_file), var_data));
  // Returning here leaves the configuration files as extracted and registry_data as it was.
  if (names.empty()) return;

  Buffers buffers = load_buffers(files, dir);

  std::vector<std::string> placeholders;
  std::vector<std::string> blocks;
  // Order decides the result. If A is "B\x" and a later section B is "C:", a text with A first
  // becomes "B\x" and then "C:\x"; with B ahead of A, the inserted "B" would stay.
  for (const std::string& name : names) {
    // A built-in rule takes precedence over a value stored in variable.ini under the same name.
    const std::string value = builtin_variable_value(name, state, platform)
                                  .value_or(variables.value(name, k_variable_value_key));
    // Only the placeholder is substituted inside the loop; its content is kept for later. Inserted
    // now, the content would be altered wherever it happened to contain the name of a following
    // variable.
    if (is_resource_placeholder(value)) {
      placeholders.push_back(value);
      blocks.push_back(resource_block(var_data, value));
    }
    substitute_variable(buffers, name, value);
  }
  // Runs after the last variable, because a placeholder may reach a text through any of them.
  // Blocks enter the registry items as they are, without doubled backslashes.
  buffers.registry_items = replace_placeholders(buffers.registry_items, placeholders, blocks);
  buffers.for_each_text(
      [&](std::string& text) { text = replace_placeholders(text, placeholders, blocks); });
  state.registry_data = common::to_bytes(buffers.registry_items);
  write_back(files, dir, buffers);
}

}  // namespace jev::config
