// Where the application archive is read from: the package itself, a temporary copy of its
// payload section (with an unpacking window for large packages), or split volumes beside the
// package, either a numbered series named after the product or an explicit list of files,
// joined into one temporary archive when they are not a plain numbered series.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/exit_codes.h"
#include "config/state.h"
#include "platform/platform.h"

namespace jev::config {

// The small window shown while the payload is copied out or volumes are joined. The wizard
// implements it; tests record the calls.
class UnpackingView {
 public:
  virtual ~UnpackingView() = default;
  // Loads the window, hidden.
  virtual void open() = 0;
  // A copy percentage, 0 to 100; shows the window at the first non-zero one. Ignored when the
  // window is not open.
  virtual void set_percent(int percent) = 0;
  // The joining state: title "unpacking data: unzipped", "0%" of the message replaced by
  // "unzipped", window shown.
  virtual void show_unzipped() = 0;
  // Destroys the window when it exists.
  virtual void close() = 0;
};

// Exit code of the program when a split volume is missing: the package is incomplete, which
// the program's list of exit codes numbers 4 (package damaged or incomplete).
inline constexpr int k_exit_missing_volume = common::k_exit_package_damaged;

// The keys of section 木鱼软件安装配置 that decide the payload, read as stored.
struct PayloadSettings {
  std::string packaging_mode;  // 安装包封装模式: "<anything>-<threshold MiB>"
  int volume_count = 0;        // 压缩分卷数
  std::string volume_names;    // 压缩分卷文件名: names joined by "+"
  std::string volume_size;     // 分卷大小: only whether it is empty matters
  std::string product_name;    // 木鱼软件名称: name of a numbered series
};

// Reads the settings from config_dir's data.ini (all empty when config_dir is empty).
PayloadSettings read_payload_settings(const State& state, platform::FileSystem& files);

// "." and i in decimal, zero-padded to three digits (".001", ".012", ".123", ".1000").
std::string volume_suffix(std::int64_t i);

// The text of `name` from its last "." on (the dot included); empty when it has no dot.
std::string file_extension(std::string_view name);

// The payload-copy part of the packaging mode: the threshold in MiB after its first "-".
// `has_copy` is false when there is no "-" or nothing follows it (no copy is made).
struct PayloadCopyRule {
  bool has_copy = false;
  std::int64_t threshold_mib = 0;
};
PayloadCopyRule parse_packaging_mode(std::string_view packaging_mode);

// Copies the payload section of the package into a new ".7zjev" file of this run's folder in
// the temporary folder, which becomes payload_path and is recorded as made by this run; opens
// the view first when the package is at least the threshold in size. A copy that cannot be
// written sets state.startup_failure to temp_unwritable.
void copy_payload_out(State& state, platform::Platform& platform, UnpackingView& view,
                      const PayloadCopyRule& rule);

// Checks the split volumes beside the package and sets payload_path (joining a list into a
// "datas.7z" of this run's folder when needed; a join that cannot be written sets
// state.startup_failure to temp_unwritable). A missing volume shows the message "缺少分卷文件:" +
// its path, title "运行失败" (none in a background install, by switch or configured mode), removes
// what this run made in the temporary folder and ends the process with k_exit_missing_volume.
void resolve_split_volumes(State& state, platform::Platform& platform, UnpackingView& view,
                           const PayloadSettings& settings);

enum class JoinResult { joined, source_unreadable, target_unwritable };

// Concatenates the files in order into `target` (created or replaced), letting pending
// messages run between blocks. Stops at the first file that cannot be read or write that
// fails; the target then holds what was copied.
JoinResult join_volumes(platform::Platform& platform, const std::vector<std::string>& sources,
                        const std::string& target);

// The whole step of the start-up: the payload copy, then the split volumes (not after a copy
// that failed).
void prepare_payload(State& state, platform::Platform& platform, UnpackingView& view);

}  // namespace jev::config
