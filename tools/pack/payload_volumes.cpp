// Cutting the payload archive into volumes, and the volume count in the configuration.
#include "payload_volumes.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "config/config_texts.h"
#include "config/split_payload.h"
#include "host_path.h"
#include "install/install_texts.h"
#include "project.h"

namespace jev::tools {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t k_block = 1 << 20;

std::string size_text(std::uint64_t bytes) {
  const std::string digits = std::to_string(bytes);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Copies `size` bytes of `in` into a new file `path`.
bool write_piece(std::ifstream& in, const std::string& path, std::uint64_t size,
                 std::vector<char>& block) {
  std::ofstream out(host_path(path), std::ios::binary | std::ios::trunc);
  for (std::uint64_t left = size; left > 0 && out;) {
    const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(left, block.size()));
    if (!in.read(block.data(), n)) return false;
    out.write(block.data(), n);
    left -= static_cast<std::uint64_t>(n);
  }
  out.close();
  return static_cast<bool>(out);
}

// An earlier build's volumes that continue the series the last name belongs to.
std::vector<std::string> stale_successors(const std::string& directory, const std::string& last,
                                          std::uint64_t count) {
  std::vector<std::string> stale;
  const std::string suffix = config::volume_suffix(static_cast<std::int64_t>(count));
  if (last.size() <= suffix.size() || !last.ends_with(suffix)) return stale;
  const std::string stem = last.substr(0, last.size() - suffix.size());
  std::error_code ec;
  for (std::uint64_t n = count + 1;; ++n) {
    const std::string path =
        directory + "/" + stem + config::volume_suffix(static_cast<std::int64_t>(n));
    if (!fs::exists(host_path(path), ec)) break;
    stale.push_back(path);
  }
  return stale;
}

}  // namespace

std::optional<std::uint64_t> parse_volume_size(std::string_view text) {
  std::size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  if (digits == 0 || digits > 15 || text.size() > digits + 1) return std::nullopt;
  std::uint64_t value = std::stoull(std::string(text.substr(0, digits)));
  if (text.size() == digits + 1) {
    switch (std::tolower(static_cast<unsigned char>(text[digits]))) {
      case 'b':
        break;
      case 'k':
        value <<= 10;
        break;
      case 'm':
        value <<= 20;
        break;
      case 'g':
        value <<= 30;
        break;
      default:
        return std::nullopt;
    }
  }
  if (value < k_min_volume_size) return std::nullopt;
  return value;
}

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 ||
           std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
  });
}

std::vector<std::string> volume_names(const VolumePlan& plan, std::uint64_t count) {
  if (!plan.names.empty()) return plan.names;
  std::vector<std::string> names;
  for (std::uint64_t i = 1; i <= count; ++i) {
    names.push_back(plan.base + config::volume_suffix(static_cast<std::int64_t>(i)));
  }
  return names;
}

bool cut_volumes(const std::string& archive, const std::string& directory, const VolumePlan& plan,
                 VolumeReport& report, std::string& error) {
  std::error_code ec;
  const std::uint64_t total = fs::file_size(host_path(archive), ec);
  if (ec || plan.size == 0) {
    error = "cannot read " + archive;
    return false;
  }
  const std::uint64_t count = std::max<std::uint64_t>(1, (total + plan.size - 1) / plan.size);
  const std::string cut = "the payload (" + size_text(total) + " bytes) cut into volumes of " +
                          size_text(plan.size) + " bytes gives " + std::to_string(count);
  if (!plan.names.empty() && plan.names.size() != count) {
    error = cut + ", but payload.volume_files names " + std::to_string(plan.names.size());
    return false;
  }
  if (plan.expected_count != 0 && static_cast<std::uint64_t>(plan.expected_count) != count) {
    error = cut + ", but payload.volumes says " + std::to_string(plan.expected_count) +
            " (leave it out: pack counts them)";
    return false;
  }
  std::ifstream in(host_path(archive), std::ios::binary);
  std::vector<char> block(k_block);
  const std::vector<std::string> names = volume_names(plan, count);
  report = VolumeReport{};
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t size = std::min(plan.size, total - i * plan.size);
    const std::string path = directory + "/" + names[i];
    report.volumes.push_back({path, size});
    if (!write_piece(in, path, size, block)) {
      error = "cannot write the volume " + path;
      remove_volumes(report);
      report = VolumeReport{};
      return false;
    }
  }
  for (const std::string& path : stale_successors(directory, names.back(), count)) {
    if (fs::remove(host_path(path), ec)) report.removed.push_back(path);
  }
  return true;
}

bool store_volume_count(const std::string& config_dir, std::size_t count, std::string& error) {
  ConfigContent content;
  if (!read_config_dir(config_dir, content, error)) return false;
  const std::string section = install::k_section_main;
  const std::string key(config::k_key_volume_count);
  auto entry = std::find_if(content.ini.begin(), content.ini.end(), [&](const IniEntry& e) {
    return e.section == section && e.key == key;
  });
  if (entry == content.ini.end()) {
    content.ini.push_back({section, key, std::to_string(count)});
  } else {
    entry->value = std::to_string(count);
  }
  return write_config_dir(content, config_dir, error);
}

void remove_volumes(const VolumeReport& report) {
  std::error_code ec;
  for (const VolumeFile& volume : report.volumes) fs::remove(host_path(volume.path), ec);
}

std::vector<std::string> describe_volumes(const VolumeReport& report) {
  std::vector<std::string> lines;
  if (report.volumes.empty()) return lines;
  lines.push_back("  volumes      " + std::to_string(report.volumes.size()) +
                  " beside the package (install from the folder that holds them all)");
  for (const VolumeFile& volume : report.volumes) {
    lines.push_back("    " + utf8_path(host_path(volume.path).filename()) + "  " +
                    size_text(volume.size) + " bytes");
  }
  for (const std::string& path : report.removed) {
    lines.push_back("  removed      " + path +
                    " (an earlier volume the installer would have read)");
  }
  return lines;
}

}  // namespace jev::tools
