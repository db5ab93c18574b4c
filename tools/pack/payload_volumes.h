// Volumes cut by the package builder: the payload archive split into files of a fixed size
// beside the package (a numbered series named after the product, or the names the project
// lists), with the volume count stored in the configuration for the installer, which reads the
// series from the package's folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jev::tools {

// What the project asks for.
struct VolumePlan {
  std::uint64_t size = 0;          // bytes per volume; 0: the payload stays inside the package
  std::vector<std::string> names;  // UTF-8 names from payload.volume_files; empty: numbered
  std::string base;                // the numbered series' stem: the product name, UTF-8
  int expected_count = 0;          // payload.volumes when the project gives it (checked)
};

struct VolumeFile {
  std::string path;  // UTF-8
  std::uint64_t size = 0;
};

// What the cut wrote, for the summary.
struct VolumeReport {
  std::vector<VolumeFile> volumes;
  std::vector<std::string> removed;  // earlier volumes that would have joined the series
};

// "40M", "512k", "1g", "65536" or "65536b" (binary units, any case); nullopt for anything else
// or a size below k_min_volume_size.
inline constexpr std::uint64_t k_min_volume_size = 64 * 1024;
std::optional<std::uint64_t> parse_volume_size(std::string_view text);

// Whether `name` can be a volume's file name beside the package: not empty, no folder part, no
// character Windows refuses in a name, not "." or "..".
bool is_plain_file_name(std::string_view name);

// The names the volumes get: the plan's list, or base.001, base.002, ... for `count` volumes.
std::vector<std::string> volume_names(const VolumePlan& plan, std::uint64_t count);

// Cuts `archive` into volumes in `directory` (UTF-8). Fails, writing nothing, when the cut gives
// another count than the project names or states. Volumes that continue the written numbered
// series (left by an earlier build) are removed, since the installer would read them as part
// of this payload. On failure no volume of this run is left.
bool cut_volumes(const std::string& archive, const std::string& directory, const VolumePlan& plan,
                 VolumeReport& report, std::string& error);

// Stores the count of the cut in the configuration directory's data.ini (压缩分卷数).
bool store_volume_count(const std::string& config_dir, std::size_t count, std::string& error);

// Removes the volumes `report` lists (after a later step failed).
void remove_volumes(const VolumeReport& report);

// The summary's lines for the volumes, each starting with two blanks.
std::vector<std::string> describe_volumes(const VolumeReport& report);

}  // namespace jev::tools
