// join_stored_files and split_stored_files.
#include "config/stored_files.h"

#include <cstdint>
#include <vector>

#include "config/config_texts.h"

namespace jev::config {
namespace {

constexpr char k_length_separator = ',';
constexpr char k_lengths_end = '\x01';

// A decimal length without sign or blanks; nullopt for anything else or more than 2^53.
std::optional<std::uint64_t> parse_length(std::string_view text) {
  if (text.empty() || text.size() > 16) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

std::optional<StoredFiles> split_with_lengths(std::string_view data) {
  const std::size_t end = data.find(k_lengths_end);
  if (end == std::string_view::npos) return std::nullopt;
  std::vector<std::uint64_t> lengths;
  std::string_view list = data.substr(0, end);
  for (std::size_t from = 0;;) {
    const std::size_t comma = list.find(k_length_separator, from);
    const auto length = parse_length(list.substr(from, comma - from));
    if (!length) return std::nullopt;
    lengths.push_back(*length);
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  if (lengths.size() != std::tuple_size_v<StoredFiles>) return std::nullopt;
  std::string_view rest = data.substr(end + 1);
  std::uint64_t total = 0;
  for (std::uint64_t length : lengths) total += length;
  if (total != rest.size()) return std::nullopt;
  StoredFiles files;
  for (std::size_t k = 0; k < files.size(); ++k) {
    files[k] = std::string(rest.substr(0, static_cast<std::size_t>(lengths[k])));
    rest.remove_prefix(static_cast<std::size_t>(lengths[k]));
  }
  return files;
}

// The earlier form: each file followed by the separator, searched byte by byte (the files are
// binary, a packed plug-in store among them).
std::optional<StoredFiles> split_at_separators(std::string_view data) {
  StoredFiles files;
  std::size_t count = 0;
  for (std::size_t from = 0; from < data.size();) {
    const std::size_t at = data.find(k_uninstaller_data_separator, from);
    if (count == files.size()) return std::nullopt;
    if (at == std::string_view::npos) {
      files[count++] = std::string(data.substr(from));
      break;
    }
    files[count++] = std::string(data.substr(from, at - from));
    from = at + k_uninstaller_data_separator.size();
  }
  if (count != files.size()) return std::nullopt;
  return files;
}

}  // namespace

std::string join_stored_files(const StoredFiles& files) {
  std::string joined(k_stored_files_mark);
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (k > 0) joined += k_length_separator;
    joined += std::to_string(files[k].size());
  }
  joined += k_lengths_end;
  for (const std::string& file : files) joined += file;
  return joined;
}

std::optional<StoredFiles> split_stored_files(std::string_view joined) {
  if (joined.empty()) return StoredFiles{};
  if (joined.starts_with(k_stored_files_mark)) {
    return split_with_lengths(joined.substr(k_stored_files_mark.size()));
  }
  return split_at_separators(joined);
}

}  // namespace jev::config
