// Windows path parsing for the fake backend. The path is turned into UTF-8 before it is split:
// GBK trail bytes may equal '\' (0x5C) or '|', so splitting the raw bytes would cut characters.
#include "platform/fake/fake_path.h"

#include <vector>

#include "common/codepage.h"
#include "platform/platform.h"

namespace jev::platform::fake {
namespace {

char fold(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

bool is_drive_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Characters Windows refuses in a file name.
bool valid_name(std::string_view name) {
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20) return false;
    if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos) return false;
  }
  return true;
}

std::vector<std::string> split(std::string_view text) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : text) {
    if (is_separator(c)) {
      parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  parts.push_back(current);
  return parts;
}

// Folds "." and ".." and drops empty names; false when a name is invalid.
bool fold_components(const std::vector<std::string>& in, std::vector<std::string>& out) {
  for (std::string name : in) {
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    if (name.empty() || !valid_name(name)) return false;
    out.push_back(name);
  }
  return true;
}

// Appends `name` to `dir`, taking an existing entry of another case when there is one.
std::filesystem::path child(const std::filesystem::path& dir, const std::string& name) {
  std::error_code ec;
  std::filesystem::path exact = dir / name;
  if (std::filesystem::exists(std::filesystem::symlink_status(exact, ec))) return exact;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (same_name(entry.path().filename().string(), name)) return entry.path();
  }
  return exact;
}

}  // namespace

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

PathMap::PathMap(std::filesystem::path root) : root_(std::move(root)) {}

ResolvedPath PathMap::resolve(const std::string& windows_path) const {
  // Bytes that are not GBK become U+FFFD here, as the Windows conversion replaces them.
  std::string text = common::gbk_to_utf8(windows_path);
  std::string cwd = common::gbk_to_utf8(current_directory);
  if (text.empty()) return {{}, k_error_invalid_name};
  if (text.rfind("\\\\?\\", 0) == 0) text = text.substr(4);

  std::filesystem::path base;
  std::vector<std::string> names;
  std::string rest;
  if (text.size() >= 2 && is_drive_letter(text[0]) && text[1] == ':') {
    base = root_ / std::string(1, fold(text[0]));
    rest = text.substr(2);
  } else if (text.size() >= 2 && is_separator(text[0]) && is_separator(text[1])) {
    base = root_ / "UNC";
    rest = text.substr(2);
  } else if (cwd.size() >= 2 && cwd[1] == ':') {
    base = root_ / std::string(1, fold(cwd[0]));
    rest = is_separator(text[0]) ? text : cwd.substr(2) + "\\" + text;
  } else {
    return {{}, k_error_invalid_name};
  }
  if (!fold_components(split(rest), names)) return {{}, k_error_invalid_name};
  std::filesystem::path host = base;
  for (const auto& name : names) host = child(host, name);
  return {host, 0};
}

}  // namespace jev::platform::fake
