// The reverse of the project reader: a configuration directory back into a project file and
// its side files, so that an existing package can be inspected, changed and rebuilt.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "common/codepage.h"
#include "common/des_text.h"
#include "common/gbk_text.h"
#include "common/keyed_record.h"
#include "common/packed_data.h"
#include "common/split_text.h"
#include "common/text_rules.h"
#include "config/config_texts.h"
#include "config/ini_file.h"
#include "host_path.h"
#include "install/install_texts.h"
#include "project.h"
#include "project_fields.h"
#include "ui/plugin_store.h"
#include "ui/plugin_texts.h"

namespace jev::tools {

namespace fs = std::filesystem;

namespace {

namespace in = jev::install;
namespace cf = jev::config;

// A TOML string: literal when it can be, else basic with escapes.
std::string quoted(const std::string& utf8) {
  // A literal string has no escapes, so an apostrophe would end it early and control characters
  // other than tab cannot stand in it. One such byte, DEL included, sends the whole text down the
  // escaped path below.
  const bool plain = std::none_of(utf8.begin(), utf8.end(), [](char c) {
    return c == '\'' || (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F;
  });
  if (plain) return "'" + utf8 + "'";
  std::string out = "\"";
  for (char c : utf8) {
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative, pass the
    // test for less than 0x20 and be escaped as control characters.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Configuration text is GBK while the project file is UTF-8, so stored text goes through here.
// Names and choices that are already UTF-8 or ASCII go straight to quoted(), since converting them
// again would garble them.
std::string q(std::string_view gbk) {
  return quoted(common::gbk_to_utf8(gbk));
}

// Two lower-case digits per byte, high half first: 0x0A gives "0a". The unsigned loop variable
// keeps b >> 4 within 0 to 15, so the digit table is never indexed out of range.
std::string hex(std::string_view bytes) {
  static const char* const digits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The leading decimal number of a text, as the program reads numbers (0 when there is none).
long long number_of(const std::string& text) {
  // Parsing stops at the first character that is no digit: "12abc" gives 12 and "abc" gives 0. A
  // minus sign is accepted, so callers that need a count or a size must cope with negative
  // results.
  return std::strtoll(text.c_str(), nullptr, 10);
}

// A file name extension for image bytes.
std::string image_extension(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG")) return ".png";
  if (bytes.starts_with("\xFF\xD8")) return ".jpg";
  if (bytes.starts_with("BM")) return ".bmp";
  // The length is given because the signature starts with a zero byte. As a plain C string it
  // would be empty, and every image that reached this test would match.
  if (bytes.starts_with(std::string_view("\0\0\1\0", 4))) return ".ico";
  if (bytes.starts_with("GIF8")) return ".gif";
  return ".bin";
}

// The result serves only as a lookup key in sets and is never written out, so the project keeps
// the spelling the configuration had.
std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Builds the project text in out_ while noting which settings and files it asked for. The methods
// append in call order, and leftovers() then reports whatever was not asked for.
class Writer {
 public:
  Writer(const ConfigContent& content, std::map<std::string, std::string>& side_files,
         std::vector<std::string>& notes)
      : content_(content),
        ini_(config::IniFile::parse(data_ini_bytes(ConfigContent{content.ini, {}, {}}))),
        side_files_(side_files),
        notes_(notes) {}

  std::string run(const std::string& payload, const std::string& key_hex);

 private:
  bool has(std::string_view section, std::string_view key) {
    // Asking counts as use, even when the key is absent. The newline keeps the two parts apart, so
    // that "ab" with "c" and "a" with "bc" stay different entries.
    used_.insert(lower_ascii(std::string(section) + "\n" + std::string(key)));
    return ini_.has_key(section, key);
  }
  std::string value(std::string_view section, std::string_view key) {
    used_.insert(lower_ascii(std::string(section) + "\n" + std::string(key)));
    return ini_.value(section, key);
  }
  // Returns a pointer into content_.files, or null when there is no such file. The name is marked
  // as used either way, so a file that is found but cannot be decoded gets its own note and is not
  // listed a second time by leftovers().
  const std::string* file(std::string_view gbk_name) {
    const std::string name = common::gbk_to_utf8(gbk_name);
    files_used_.insert(name);
    auto it = content_.files.find(name);
    return it == content_.files.end() ? nullptr : &it->second;
  }
  void line(const std::string& text) { out_ += text + "\n"; }
  // The header is written only when the table changes. TOML does not allow a table to be defined
  // twice, so callers must finish the fields of one table before starting another.
  void table(const std::string& name) {
    if (current_ == name) return;
    line("\n[" + name + "]");
    current_ = name;
  }
  void field(const std::string& table_name, const std::string& name, const std::string& value) {
    table(table_name);
    line(name + " = " + value);
  }
  // Stores the bytes for the caller to save and returns the quoted name to put in the project. A
  // second call with the same name replaces the first content, so names must be distinct.
  std::string side(const std::string& name, const std::string& bytes) {
    side_files_[name] = bytes;
    return quoted(name);
  }

  void scalars(std::string_view table_name);
  void specials(std::string_view table_name);
  void finish_options();
  void shortcuts();
  void runs();
  void registry();
  void variables();
  void exceptions();
  void plugins();
  void pictures_and_skin();
  std::string layout(const std::string& stored);
  void leftovers();

  // Content, side files and notes are held by reference and must outlive the writer.
  // project_text() meets this by using a temporary Writer within one expression.
  const ConfigContent& content_;
  config::IniFile ini_;
  std::map<std::string, std::string>& side_files_;
  std::vector<std::string>& notes_;
  // Lower-case "section\nkey" entries, filled by has() and value() and compared in leftovers().
  std::set<std::string> used_;
  // UTF-8 names, the same form as the keys of content_.files.
  std::set<std::string> files_used_;
  std::string out_;
  // The table that new fields fall into. Code that writes a [[...]] header itself clears it, so
  // that the next field() writes its own header instead of landing inside that array entry.
  std::string current_;
};

// Single tables come first, then the repeated entries. leftovers() must stay last: it reports what
// no earlier step asked for, so anything read after it would be reported as left out.
std::string Writer::run(const std::string& payload, const std::string& key_hex) {
  line("# A package's project file, written by setupx project. Build it again with");
  line("#   pack build project.toml -o setup.exe");
  field("package", "payload", quoted(payload));
  if (!key_hex.empty()) field("package", "key", quoted(key_hex));
  for (std::string_view t : {"product", "install", "switches", "licence", "components", "finish",
                             "uninstaller", "payload"}) {
    scalars(t);
    specials(t);
    // The options must follow the plain [finish] fields directly. A field written after a
    // [[finish.option]] header would belong to that option.
    if (t == "finish") finish_options();
  }
  pictures_and_skin();
  shortcuts();
  runs();
  registry();
  variables();
  exceptions();
  plugins();
  leftovers();
  return out_;
}

// Walks the shared field list and writes the settings that belong to one table, converting by
// kind. A key missing from the configuration gives no line, so an absent setting stays distinct
// from an empty one.
void Writer::scalars(std::string_view table_name) {
  for (const ScalarField& f : scalar_fields()) {
    // The table test comes first, so has() marks a key as used only when its own table is being
    // written.
    if (f.table != table_name || !has(f.section, f.key)) continue;
    const std::string v = value(f.section, f.key);
    const std::string t(f.table), n(f.name);
    switch (f.kind) {
      case FieldKind::text:
      case FieldKind::relative_path:
        field(t, n, q(v));
        break;
      case FieldKind::boolean:
        field(t, n, common::is_true_text(v) ? "true" : "false");
        break;
      case FieldKind::boolean_empty_true:
        // For this kind a key that is present but empty means true, unlike the plain boolean
        // above.
        field(t, n, v.empty() || common::is_true_text(v) ? "true" : "false");
        break;
      case FieldKind::one_or_zero:
        // Only the number 1 counts as true: "1" and "1x" give true, "0", "2" and an empty text
        // give false.
        field(t, n, number_of(v) == 1 ? "true" : "false");
        break;
      case FieldKind::number:
        // Negative numbers are raised to 0: "-5" is written as 0.
        field(t, n, std::to_string(std::max(0ll, number_of(v))));
        break;
      case FieldKind::choice: {
        // The stored text must match a choice exactly. Anything else falls back to the first
        // choice, with a note unless the text is empty. A choice field therefore needs at least
        // one entry in its list, with the default placed first.
        auto match = std::find_if(f.choices.begin(), f.choices.end(),
                                  [&](const FieldChoice& c) { return c.stored == v; });
        if (match == f.choices.end()) {
          match = f.choices.begin();
          if (!v.empty() && match == f.choices.begin()) {
            notes_.push_back(t + "." + n + ": the stored text " + common::gbk_to_utf8(v) +
                             " acts as " + std::string(match->english));
          }
        }
        field(t, n, quoted(std::string(match->english)));
        break;
      }
    }
  }
}

// Handles the settings that do not map one to one onto a project field: lists packed into one
// value, values with two parts, and the licence, which lives outside the settings.
void Writer::specials(std::string_view table_name) {
  const std::string t(table_name);
  if (t == "install") {
    if (has(in::k_section_main, in::k_key_install_password)) {
      const std::string md5 = value(in::k_section_main, in::k_key_install_password);
      if (!md5.empty()) field(t, "password_md5", q(md5));
    }
    if (has(in::k_section_ml, k_key_ml_required)) {
      const std::string v = value(in::k_section_ml, k_key_ml_required);
      // The value has two parts, a switch and the entry, split at the first comma. The entry is
      // written only when the switch is exactly k_true, and further commas stay part of the entry.
      const std::size_t comma = v.find(',');
      if (comma != std::string::npos && v.substr(0, comma) == in::k_true) {
        field(t, "required_entry", q(v.substr(comma + 1)));
      }
    }
  } else if (t == "licence") {
    if (!content_.licence.empty()) {
      // The licence becomes a side file in UTF-8, and the project holds only its name.
      field(t, "file", side("licence.txt", common::gbk_to_utf8(content_.licence)));
    }
  } else if (t == "components") {
    if (has(in::k_section_main, in::k_key_component_ticks)) {
      auto ticks = common::split_text(value(in::k_section_main, in::k_key_component_ticks),
                                      in::k_fullwidth_comma);
      // Makes the three lookups below valid whatever was stored: missing ticks become empty texts
      // and extra ones are dropped.
      ticks.resize(3);
      const char* const names[] = {"desktop", "start_menu", "quick_launch"};
      for (int i = 0; i < 3; ++i) {
        field(t, names[i], common::is_true_text(ticks[i]) ? "true" : "false");
      }
    }
  } else if (t == "payload") {
    if (has(in::k_section_main, cf::k_key_packaging_mode)) {
      const std::string v = value(in::k_section_main, cf::k_key_packaging_mode);
      const std::size_t dash = v.find('-');
      // Only the part after the first dash is a size: a stored "1-50" gives copy_out_mib = 50.
      // With no dash, or nothing after it, no line is written.
      if (dash != std::string::npos && dash + 1 < v.size()) {
        field(t, "copy_out_mib", std::to_string(std::max(0ll, number_of(v.substr(dash + 1)))));
      }
    }
    if (has(in::k_section_main, cf::k_key_volume_names)) {
      std::string list;
      for (const std::string& name :
           common::split_text(value(in::k_section_main, cf::k_key_volume_names), "+")) {
        // The separator goes in before all but the first item, so "a+b" gives 'a', 'b' with no
        // trailing comma.
        list += (list.empty() ? "" : ", ") + q(name);
      }
      if (!list.empty()) field(t, "volume_files", "[" + list + "]");
    }
  }
}

void Writer::finish_options() {
  const auto& s = cf::k_finish_list_section;
  // A missing or non-numeric count reads as 0 and a negative one fails the loop test, so both give
  // no options. Numbered keys beyond the count are never asked for and so turn up in leftovers().
  const long long count = number_of(value(s, cf::k_key_list_count));
  for (long long i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    line("\n[[finish.option]]");
    current_.clear();
    line("caption = " + q(value(s, std::string(cf::k_key_list_caption) + n)));
    // A doubled asterisk stands for a double quote in stored commands: **C:\a b.exe** /s becomes
    // "C:\a b.exe" /s. runs() does the same for its commands.
    line("command = " + q(common::replace_all_bytes(
                            value(s, std::string(cf::k_key_list_program) + n), "**", "\"")));
    line(std::string("visible = ") +
         (common::is_true_text(value(s, std::string(cf::k_key_list_visible) + n)) ? "true"
                                                                                  : "false"));
    line(std::string("ticked = ") +
         (common::is_true_text(value(s, std::string(cf::k_key_list_ticked) + n)) ? "true"
                                                                                 : "false"));
  }
}

void Writer::shortcuts() {
  const auto& s = cf::k_shortcut_section;
  // Entries are numbered from 1, with the number appended to the key name. Name, target and
  // locations are written for each entry, while the other fields appear only when their key
  // exists.
  const long long count = number_of(value(s, cf::k_key_run_count));
  for (long long i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    const auto key = [&](std::string_view k) { return std::string(k) + n; };
    line("\n[[shortcut]]");
    current_.clear();
    line("name = " + q(value(s, key(cf::k_key_shortcut_name))));
    line("target = " + q(value(s, key(cf::k_key_shortcut_target))));
    if (has(s, key(cf::k_key_shortcut_arguments))) {
      line("arguments = " + q(value(s, key(cf::k_key_shortcut_arguments))));
    }
    std::string list;
    // Folders may be separated by either comma. Turning the full-width one into a plain one first
    // lets a single split handle both, even when they are mixed in one value.
    const std::string stored = common::replace_all_bytes(
        value(s, key(cf::k_key_shortcut_locations)), in::k_fullwidth_comma, ",");
    for (const std::string& folder : common::split_text(stored, ",")) {
      list += (list.empty() ? "" : ", ") + q(folder);
    }
    line("locations = [" + list + "]");
    if (has(s, key(cf::k_key_shortcut_for_uninstall))) {
      line(std::string("remove_on_uninstall = ") +
           (common::is_true_text(value(s, key(cf::k_key_shortcut_for_uninstall))) ? "true"
                                                                                  : "false"));
    }
    if (has(s, key(cf::k_key_shortcut_icon))) {
      line("icon = " + q(value(s, key(cf::k_key_shortcut_icon))));
    }
    if (has(s, key(cf::k_key_shortcut_description))) {
      line("description = " + q(value(s, key(cf::k_key_shortcut_description))));
    }
  }
}

void Writer::runs() {
  // Both sections have the same layout, so one loop serves them. Only install entries have a
  // phase; for uninstall entries that key is not asked for, and leftovers() reports it if it is
  // there.
  for (const bool uninstall : {false, true}) {
    const std::string_view s = uninstall ? cf::k_uninstall_run_section : cf::k_run_section;
    const long long count = number_of(value(s, cf::k_key_run_count));
    for (long long i = 1; i <= count; ++i) {
      const std::string n = std::to_string(i);
      const auto get = [&](std::string_view k) { return value(s, std::string(k) + n); };
      const auto flag = [&](std::string_view k) {
        return common::is_true_text(get(k)) ? "true" : "false";
      };
      line(uninstall ? "\n[[uninstall_run]]" : "\n[[run]]");
      current_.clear();
      line("command = " + q(common::replace_all_bytes(get(cf::k_key_run_command), "**", "\"")));
      line(std::string("external = ") + flag(cf::k_key_run_external));
      line(std::string("hidden = ") + flag(cf::k_key_run_hidden));
      line(std::string("wait = ") + flag(cf::k_key_run_wait));
      if (!uninstall) {
        // Only the exact after-extract text gives "after_install". Any other phase, including a
        // missing one, is written as "before_extract".
        line(std::string("when = ") + (get(cf::k_key_run_phase) == cf::k_phase_after_extract
                                           ? "\"after_install\""
                                           : "\"before_extract\""));
      }
    }
  }
}

void Writer::registry() {
  const std::string* stored = file(cf::k_registry_items_file);
  if (!stored || stored->empty()) return;
  // The file is one packed block of named records. Its contents can only be read after unpacking,
  // and an empty result is taken as failure.
  const std::string records = common::unpack_data(*stored);
  if (records.empty()) {
    notes_.push_back("JEVREG.db does not unpack: its registry items are left out");
    return;
  }
  const long long count = number_of(common::get_record(records, "num"));
  for (long long i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    const auto get = [&](const char* k) { return common::get_record_value(records, k + n); };
    const std::string type = get("REGtype"), data = get("REGdata"), name = get("REGname");
    // The entry is collected here and written only once its type is known. An item of unknown type
    // can then be skipped without leaving a header or half an entry in the project.
    std::string entry = "key = " + q(get("REGpath")) + "\n";
    if (type == "file") {
      // FF FE is the UTF-16 little-endian byte order mark. Such a file is kept byte for byte,
      // since a GBK conversion would ruin it; other text is converted to UTF-8.
      const bool utf16 = data.starts_with("\xFF\xFE");
      entry += "type = \"reg_file\"\nfile = " +
               side("registry/" + n + ".reg", utf16 ? data : common::gbk_to_utf8(data)) + "\n";
    } else {
      if (!name.empty()) entry += "name = " + q(name) + "\n";
      if (type == "REG_SZ") {
        entry += "value = " + q(data) + "\n";
      } else if (type == "REG_DWORD") {
        // The cast brings the number into the unsigned 32-bit range, modulo 2^32: a stored "-1" is
        // written as 4294967295.
        entry += "type = \"dword\"\nvalue = " +
                 std::to_string(static_cast<std::uint32_t>(number_of(data))) + "\n";
      } else if (type == "REG_BINARY") {
        entry += "type = \"binary\"\nvalue = " + quoted(hex(data)) + "\n";
      } else {
        notes_.push_back("registry item " + n + " has the type " + common::gbk_to_utf8(type) +
                         ", which is none of the four: left out");
        continue;
      }
    }
    if (common::is_true_text(get("REGoff"))) entry += "remove_on_uninstall = true\n";
    if (get("REGws") == "64") entry += "view_64bit = true\n";
    line("\n[[registry]]");
    current_.clear();
    out_ += entry;
  }
}

void Writer::variables() {
  const std::string* stored = file(cf::k_variable_file);
  if (!stored) return;
  // Fetched before the loop, so the data file counts as used even if no variable refers to it. It
  // may be null, which is checked where a resource is looked up.
  const std::string* var_data = file(cf::k_var_data_file);
  const config::IniFile ini = config::IniFile::parse(*stored);
  for (const std::string& section : ini.section_names()) {
    // A section names a variable by its percent signs. At least three characters are needed,
    // because "%%" has no name between them.
    if (section.size() < 3 || !section.starts_with('%') || !section.ends_with('%')) {
      notes_.push_back("variable.ini section [" + common::gbk_to_utf8(section) +
                       "] names no variable: left out");
      continue;
    }
    // Drops the two percent signs: "%dir%" gives "dir".
    const std::string name = section.substr(1, section.size() - 2);
    const std::string v = ini.value(section, cf::k_variable_value_key);
    line("\n[[variable]]");
    current_.clear();
    line("name = " + q(name));
    // A built-in variable is listed by name alone and its stored value is not written. The test
    // takes the section name, percent signs included.
    if (is_builtin_variable(section)) continue;
    if (v.starts_with(cf::k_resource_prefix)) {
      // Here the value is not the content but the name of a record in the data file. A missing
      // data file gives an empty block, and so does the placeholder that stands for empty content.
      std::string block = var_data ? common::get_record(*var_data, v) : std::string();
      if (block == common::k_empty_placeholder) block.clear();
      const std::string side_name = "variables/" + common::gbk_to_utf8(name) + ".bin";
      line("file = " + side(side_name, block));
      // The side file is named after the variable, so a record name other than prefix plus
      // variable name cannot be carried over. The note tells the user that this name will change.
      if (v != std::string(cf::k_resource_prefix) + name) {
        notes_.push_back("variable " + common::gbk_to_utf8(name) +
                         ": its resource is stored again under the variable's own name");
      }
    } else {
      line("value = " + q(v));
    }
  }
}

void Writer::exceptions() {
  const std::string* stored = file(cf::k_exception_list_file);
  if (!stored || stored->empty()) return;
  const std::string plain = common::des_decrypt_text(*stored, JEV_EXCEPT_PASSWORD);
  if (plain.empty()) {
    notes_.push_back("Except.ini does not decrypt: the exception groups are left out");
    return;
  }
  // A vector keeps the groups in file order and keeps two groups for the same directory apart; a
  // map would merge and sort them.
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;
  for (const std::string& text : common::split_text(plain, "\r\n")) {
    const auto fields = common::split_text(text, ",");
    if (fields.size() < 2) continue;
    // A second field of -1 opens a directory, and the lines after it are files in that directory.
    // "bin,-1" followed by "a.dll,5" gives the group bin with a.dll; the 5 itself is not used.
    if (fields[1] == "-1") {
      groups.push_back({fields[0], {}});
    } else if (groups.empty()) {
      notes_.push_back("Except.ini: a file before any directory is left out");
    } else {
      groups.back().second.push_back(fields[0]);
    }
  }
  for (const auto& [directory, names] : groups) {
    if (names.empty()) continue;  // such a group is never extracted
    line("\n[[exception_group]]");
    current_.clear();
    line("directory = " + q(directory));
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + q(name);
    line("files = [" + list + "]");
  }
}

void Writer::plugins() {
  const std::string* store = file(cf::k_plugin_store_file);
  const std::string* settings = file(cf::k_plugin_list_file);
  // Both files are needed, one for the images and one for the settings, so nothing is written when
  // either is absent.
  if (!store || !settings) return;
  static const char* const k_modes[] = {"install", "uninstall", "both"};
  for (const ui::PluginEntry& entry :
       ui::read_plugin_entries(ui::open_plugin_store(*store), *settings)) {
    // Positions count from 0 while the file names and notes count from 1: position 0 gives
    // plugins/1.dll.
    const std::string n = std::to_string(entry.position + 1);
    line("\n[[plugin]]");
    current_.clear();
    line("dll = " + side("plugins/" + n + ".dll", entry.image));
    line("export = " + q(entry.export_name));
    if (entry.mode < 0 || entry.mode > 2) {
      notes_.push_back("plug-in " + n + " has the mode " + std::to_string(entry.mode) +
                       " and never loads: written as both");
    }
    // The range test guards the array index: a mode outside 0 to 2 uses entry 2, "both", as the
    // note above says.
    line(std::string("mode = \"") + k_modes[entry.mode >= 0 && entry.mode <= 2 ? entry.mode : 2] +
         "\"");
    std::string arguments;
    auto records = common::split_text(entry.descriptor, ui::k_descriptor_record_mark);
    // At most 15 arguments are written; records after that are dropped.
    if (records.size() > 15) records.resize(15);
    for (const std::string& record : records) {
      auto fields = common::split_text(record, ui::k_descriptor_field_mark);
      // A short record is padded with empty texts so that the type in field 1 and the value in
      // field 2 can be read without a length check.
      fields.resize(3);
      std::string argument;
      if (fields[1] == ui::k_type_integer) {
        // The value is narrowed to a signed 32-bit number, so 4294967295 is written as -1.
        argument =
            "{ int = " +
            std::to_string(static_cast<std::int32_t>(number_of(common::gbk_to_utf8(fields[2])))) +
            " }";
      } else if (fields[1] == ui::k_type_text) {
        argument = "{ text = " + q(fields[2]) + " }";
      } else if (fields[1] == ui::k_type_bytes) {
        argument = "{ bytes = " + quoted(hex(fields[2])) + " }";
      } else {
        // An unknown or missing type still takes up a place in the list. Skipping it would move
        // the later arguments to the wrong positions.
        argument = "{ none = true }";
      }
      arguments += (arguments.empty() ? "" : ", ") + argument;
    }
    if (!arguments.empty()) line("arguments = [" + arguments + "]");
  }
}

// The information label as a table when the table gives the same text back, else as stored.
std::string Writer::layout(const std::string& stored) {
  const auto fields = common::split_text(stored, in::k_layout_separator);
  const auto is_number = [](const std::string& text) {
    // A number passes only if printing it again gives the same text. "12" and "-5" pass, while
    // "007", "+5" and "12x" do not, because the table form would lose their spelling.
    return !text.empty() && std::to_string(std::strtoll(text.c_str(), nullptr, 10)) == text;
  };
  // The seven fields are left, top, texts, font size, glow, effect and colour. One field of
  // another form is enough to make the whole label fall back to the stored text.
  if (fields.size() == 7 && is_number(fields[0]) && is_number(fields[1]) && is_number(fields[3]) &&
      (fields[4].empty() || fields[4] == in::k_layout_glow) && is_number(fields[5]) &&
      is_number(fields[6])) {
    auto texts = common::split_text(fields[2], in::k_layout_text_separator);
    if (texts.size() <= 3) {
      texts.resize(3);
      std::string joined, list;
      for (std::size_t k = 0; k < 3; ++k) {
        joined += (k ? in::k_layout_text_separator : "") + texts[k];
        list += (k ? ", " : "") + q(texts[k]);
      }
      // The three texts are joined again as a check. Two stored texts would come back with an
      // extra separator at the end, so they fail here and the label is kept as stored.
      if (joined == fields[2] && stored.find('\n') == std::string::npos) {
        return "{ left = " + fields[0] + ", top = " + fields[1] + ", texts = [" + list +
               "], font_size = " + fields[3] +
               ", glow = " + (fields[4].empty() ? "false" : "true") + ", effect = " + fields[5] +
               ", colour = " + fields[6] + " }";
      }
    }
  }
  return q(stored);
}

void Writer::pictures_and_skin() {
  for (const auto& [name, stored] : picture_fields()) {
    if (const std::string* bytes = file(stored)) {
      // A picture keeps the extension of its stored name. The skin images below sit in records
      // without a file name, so theirs is worked out from the first bytes.
      const std::string ext = fs::path(common::gbk_to_utf8(stored)).extension().string();
      field("pictures", name, side(std::string("pictures/") + name + ext, *bytes));
    }
  }
  if (const std::string* skin = file(in::k_file_skin)) {
    for (const auto& [name, element] : skin_elements()) {
      std::vector<std::string> states;
      for (int k = 1; k <= 3; ++k) {
        const std::string image = common::get_record_value(*skin, element + std::to_string(k));
        // Holds names that side() has already quoted; an empty string marks a state without an
        // image.
        states.push_back(image.empty() ? std::string()
                                       : side(std::string("skin/") + name + std::to_string(k) +
                                                  image_extension(image),
                                              image));
      }
      while (!states.empty() && states.back().empty()) states.pop_back();
      // Empty states at the end have been removed, but a gap in the middle stays as '' to keep the
      // positions. Images for states 1 and 3 give three items; an image for state 1 alone gives
      // one.
      if (states.empty()) continue;
      std::string list;
      for (const std::string& s : states)
        list += (list.empty() ? "" : ", ") + (s.empty() ? "''" : s);
      field("skin", name, "[" + list + "]");
    }
    const std::string frame = common::get_record_value(*skin, in::k_record_uninstall_frame);
    if (!frame.empty()) {
      field("skin", "uninstall_frame",
            side("skin/uninstall_frame" + image_extension(frame), frame));
    }
    const std::string info1 = common::get_record(*skin, std::string(in::k_skin_text_layout) + "1");
    // Emptiness is tested before the placeholder is replaced. A missing record thus gives no
    // field, while a record that holds the placeholder gives a field with empty text.
    if (!info1.empty()) field("skin", "info_label", layout(common::placeholder_to_empty(info1)));
    const std::string info2 = common::get_record(*skin, std::string(in::k_skin_text_layout) + "2");
    if (!info2.empty()) {
      field("skin", "uninstall_info_label", layout(common::placeholder_to_empty(info2)));
    }
  }
  if (const std::string* stored = file(cf::k_interface_texts_file)) {
    const std::string plain = common::des_decrypt_text(*stored, JEV_GUITEXT_PASSWORD);
    // An empty result counts as failure only when there was something to decrypt. An empty stored
    // file gives an empty side file instead.
    if (plain.empty() && !stored->empty()) {
      notes_.push_back("GUItext.ini does not decrypt: left out");
    } else {
      field("skin", "interface_texts", side("interface_texts.ini", common::gbk_to_utf8(plain)));
    }
  }
}

// What the project cannot say is reported, not silently dropped.
void Writer::leftovers() {
  for (const std::string& section : ini_.section_names()) {
    for (const std::string& key : ini_.key_names(section)) {
      // The name is built and lowered exactly as in has() and value(). The two forms must stay the
      // same, or settings that were written would be reported as left out.
      if (!used_.count(lower_ascii(section + "\n" + key))) {
        notes_.push_back("data.ini [" + common::gbk_to_utf8(section) + "] " +
                         common::gbk_to_utf8(key) +
                         " is not a setting the program reads: left out");
      }
    }
  }
  for (const auto& [name, bytes] : content_.files) {
    if (!files_used_.count(name)) notes_.push_back("configuration file " + name + " left out");
  }
}

}  // namespace

// The comparison is exact, including case and any percent signs in the name.
bool is_builtin_variable(std::string_view name) {
  for (std::string_view builtin : builtin_variables()) {
    if (builtin == name) return true;
  }
  return false;
}

// Sorts the regular files directly in the directory into two kinds: data.ini is split into licence
// and settings, and the others are kept as raw bytes under their UTF-8 names. Content is reset
// first, and error is set only when false is returned.
bool read_config_dir(const std::string& dir, ConfigContent& content, std::string& error) {
  content = ConfigContent{};
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(host_path(dir), ec)) {
    if (!entry.is_regular_file()) continue;
    // Binary mode keeps line ends and zero bytes as they are; packed and encrypted files would be
    // damaged by text translation.
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = utf8_path(entry.path().filename());
    if (name != cf::k_data_ini_file) {
      content.files[name] = bytes;
      continue;
    }
    // The licence record is cut out before the INI text is read: its lines are no settings.
    const std::string key = in::k_record_readme;
    content.licence = common::get_record_value(bytes, key);
    // The record runs from the key followed by byte 1 up to the key followed by "end".
    const std::size_t start = bytes.find(key + "\x01");
    if (start != std::string::npos) {
      const std::size_t end = bytes.find(key + "end", start + key.size() + 1);
      // The 3 is the length of "end", so the closing mark is removed too. Without a closing mark
      // nothing is cut, since the extent of the record is unknown.
      if (end != std::string::npos) bytes.erase(start, end + key.size() + 3 - start);
    }
    const config::IniFile ini = config::IniFile::parse(bytes);
    for (const std::string& section : ini.section_names()) {
      std::set<std::string> seen;
      for (const std::string& k : ini.key_names(section)) {
        // Keys that differ only in case count as one, and the first spelling is kept. A repeated
        // key would otherwise be added to the settings twice.
        if (!seen.insert(lower_ascii(k)).second) continue;
        content.ini.push_back({section, k, ini.value(section, k)});
      }
    }
  }
  if (ec) {
    error = "cannot read " + dir + ": " + ec.message();
    return false;
  }
  return true;
}

std::string project_text(const ConfigContent& content, const std::string& payload,
                         const std::string& key_hex, std::map<std::string, std::string>& side_files,
                         std::vector<std::string>& notes) {
  // Side files and notes are added to what the caller passes in; neither is cleared first.
  return Writer(content, side_files, notes).run(payload, key_hex);
}

}  // namespace jev::tools
