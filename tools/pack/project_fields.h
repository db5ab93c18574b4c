// The project file's fields that stand for one data.ini value each, shared by the reader (TOML
// to data.ini) and the writer (data.ini back to TOML), and the few GBK texts of the
// configuration that the program's own headers do not name.
#pragma once

#include <string_view>
#include <vector>

namespace jev::tools {

// 选择框_显示空间
inline constexpr std::string_view k_key_show_disk_space =
    "\xD1\xA1\xD4\xF1\xBF\xF2_\xCF\xD4\xCA\xBE\xBF\xD5\xBC\xE4";
// 压缩原大小
inline constexpr std::string_view k_key_unpacked_size = "\xD1\xB9\xCB\xF5\xD4\xAD\xB4\xF3\xD0\xA1";
// 假
inline constexpr std::string_view k_false_text = "\xBC\xD9";
// Keys of section ml: Chinese characters refused in the install path, required entry, hint.
inline constexpr std::string_view k_key_ml_no_chinese = "ch";
inline constexpr std::string_view k_key_ml_required = "zwj";
inline constexpr std::string_view k_key_ml_hint = "fb";

enum class FieldKind {
  text,                // GBK text as given
  relative_path,       // a path inside the install directory: relative, backslashes
  boolean,             // 真 / 假
  boolean_empty_true,  // 真 / 假, where the program also takes an empty value as true
  number,              // decimal
  choice,              // one of the English words, stored as its text
  one_or_zero,         // true: "1", false: "0"
};

struct FieldChoice {
  std::string_view english;
  std::string_view stored;
};

struct ScalarField {
  std::string_view table;  // the TOML table, e.g. "install"
  std::string_view name;   // the field inside it
  std::string_view section;
  std::string_view key;
  FieldKind kind;
  std::vector<FieldChoice> choices = {};  // the first is what an unknown stored text means
};

// Every single-value field, in the order the writer emits them.
const std::vector<ScalarField>& scalar_fields();

// A project field that names a file, and what the configuration calls that file or record.
struct NamedFile {
  const char* field;
  const char* stored;
};
// [pictures]: the interface pictures and icons, each a file of the configuration directory.
const std::vector<NamedFile>& picture_fields();
// [skin]: the skin elements with images, each a record prefix of the skin file.
const std::vector<NamedFile>& skin_elements();

// The built-in variables (percent signs included), whose values the program finds itself.
const std::vector<std::string_view>& builtin_variables();
bool is_builtin_variable(std::string_view name);
// The built-in variables whose values are absolute folders (%InstallPath%, %ProgramFiles%, ...).
bool is_folder_variable(std::string_view name);

}  // namespace jev::tools
