// The payload copy and the split volumes. Volumes are always looked up, and joined, in the
// package's own directory, so a package started from another current directory finds them.
#include "config/split_payload.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/split_text.h"
#include "config/command_line.h"
#include "config/config_texts.h"
#include "config/config_value.h"
#include "config/startup.h"
#include "package/file_handle.h"
#include "package/markers.h"
#include "package/section_reader.h"

namespace jev::config {
namespace {

constexpr std::int64_t k_mib = 1048576;
// Block size of the volume join.
constexpr std::size_t k_join_block = 1 << 20;
// Style of the missing-volume message box: one OK button.
constexpr std::uint32_t k_mb_ok = 0;
// 安装模式: the configured install mode.
constexpr std::string_view k_key_install_mode = "\xB0\xB2\xD7\xB0\xC4\xA3\xCA\xBD";

std::string package_path(const State& state, platform::System& system) {
  return state.own_path.empty() ? system.own_path() : state.own_path;
}

// The package's directory without trailing backslash.
std::string package_directory(const State& state, platform::System& system) {
  if (!state.run_dir.empty()) return state.run_dir;
  const std::string path = package_path(state, system);
  const std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

package::Io io_of(platform::Platform& platform) {
  return package::Io{platform.files, platform.system, &platform.pump};
}

bool is_file(platform::FileSystem& files, const std::string& path) {
  return files.exists(path) && !files.is_directory(path);
}

// Whether this run installs in the background, by switch or by configured mode. The start-up
// reads the switches only after the payload step; a stop before that asks here.
bool is_background_run(State& state, platform::Platform& platform) {
  read_command_line_switches(state, platform);
  std::string mode = state.install_mode;
  if (mode.empty()) mode = read_config_value(platform.files, state.config_dir, k_key_install_mode);
  return mode == k_mode_background;
}

// A background install has nobody to answer the message box: it only ends with the exit code.
// The process ends here, so what this run made in the temporary folder (the configuration
// directory, a payload copy) goes first.
[[noreturn]] void missing_volume_stop(State& state, platform::Platform& platform,
                                      const std::string& path) {
  if (!is_background_run(state, platform)) {
    platform.interaction.message_box(std::string(k_missing_volume_text) + path,
                                     std::string(k_missing_volume_title), k_mb_ok);
  }
  cleanup_temp_files(state, io_of(platform), true);
  platform.system.exit_process(k_exit_missing_volume);
  std::abort();  // not reached: exit_process does not return
}

// A new name in this run's folder followed by `suffix`; empty, with the start-up failure set,
// when the temporary folder cannot be written.
std::string new_temp_file_name(State& state, platform::Platform& platform,
                               std::string_view suffix) {
  const package::Io io = io_of(platform);
  const std::string folder = run_temp_folder(state, io);
  const std::string name = folder.empty() ? folder : new_temp_name(state, io, folder);
  if (name.empty()) {
    state.startup_failure = StartupFailure::temp_unwritable;
    return {};
  }
  return name + std::string(suffix);
}

// A numbered series NAME.001, NAME.002, ... beside the package.
void check_numbered_series(State& state, platform::Platform& platform,
                           const PayloadSettings& settings, const std::string& base) {
  for (int i = 1; i <= settings.volume_count; ++i) {
    state.payload_path = base + volume_suffix(i);
    if (!is_file(platform.files, state.payload_path))
      missing_volume_stop(state, platform, state.payload_path);
  }
  if (!settings.volume_size.empty()) state.payload_path = base + volume_suffix(1);
}

// An explicit list: every name is checked until one does not carry its number's suffix.
void check_volume_list(State& state, platform::Platform& platform,
                       const std::vector<std::string>& items, const std::string& dir,
                       UnpackingView& view) {
  bool needs_join = false;
  for (std::size_t i = 0; i < items.size() && !needs_join; ++i) {
    const std::string path = dir + "\\" + items[i];
    if (!is_file(platform.files, path)) missing_volume_stop(state, platform, path);
    needs_join = items.size() > 1 && file_extension(items[i]) != volume_suffix(i + 1);
  }
  if (!needs_join) {
    state.payload_path = dir + "\\" + items.front();
    return;
  }
  std::vector<std::string> sources;
  for (const std::string& item : items) sources.push_back(dir + "\\" + item);
  const std::string target = new_temp_file_name(state, platform, "datas.7z");
  if (target.empty()) return;
  note_made_temp_file(state, target);
  platform.pump.pump_pending();
  view.open();
  view.show_unzipped();
  // A volume that cannot be read is not reported here: the extraction then fails on the
  // incomplete archive. A target that cannot be written is the temporary folder's failure.
  if (join_volumes(platform, sources, target) == JoinResult::target_unwritable) {
    state.startup_failure = StartupFailure::temp_unwritable;
  }
  view.close();
  state.payload_path = target;
}

JoinResult append_file(platform::Platform& platform, const std::string& source, platform::File& out,
                       std::vector<char>& buffer) {
  auto in = platform.files.open(source, platform::Access::read, platform::Share::read_write,
                                platform::Disposition::open_existing);
  if (!in) return JoinResult::source_unreadable;
  for (;;) {
    const std::int64_t got = in->read(buffer.data(), buffer.size());
    if (got < 0) return JoinResult::source_unreadable;
    if (got == 0) return JoinResult::joined;
    if (!out.write(buffer.data(), static_cast<std::size_t>(got))) {
      return JoinResult::target_unwritable;
    }
    platform.pump.pump_pending();
  }
}

}  // namespace

PayloadSettings read_payload_settings(const State& state, platform::FileSystem& files) {
  PayloadSettings settings;
  if (state.config_dir.empty()) return settings;
  settings.packaging_mode = read_config_value(files, state.config_dir, k_key_packaging_mode);
  settings.volume_count =
      text_to_int(read_config_value(files, state.config_dir, k_key_volume_count));
  settings.volume_names = read_config_value(files, state.config_dir, k_key_volume_names);
  settings.volume_size = read_config_value(files, state.config_dir, k_key_volume_size);
  settings.product_name = read_config_value(files, state.config_dir, k_key_product_name);
  return settings;
}

std::string volume_suffix(std::int64_t i) {
  char digits[32];
  std::snprintf(digits, sizeof digits, ".%03lld", static_cast<long long>(i));
  return digits;
}

std::string file_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

PayloadCopyRule parse_packaging_mode(std::string_view packaging_mode) {
  const std::size_t dash = packaging_mode.find('-');
  if (dash == std::string_view::npos || dash + 1 == packaging_mode.size()) return {};
  return PayloadCopyRule{true, text_to_int(packaging_mode.substr(dash + 1))};
}

void copy_payload_out(State& state, platform::Platform& platform, UnpackingView& view,
                      const PayloadCopyRule& rule) {
  const std::string package = package_path(state, platform.system);
  std::int64_t size = -1;
  if (auto file = package::open_file_handle(platform.files, package, 1, 3))
    size = package::get_file_size(*file);
  // The size test of the format is size - threshold MiB >= -0.0000001 on whole bytes, that is
  // size >= threshold MiB.
  const bool windowed = size >= rule.threshold_mib * k_mib;
  const std::string target = new_temp_file_name(state, platform, ".7zjev");
  if (target.empty()) return;
  if (windowed) view.open();
  platform.pump.pump_pending();
  const package::ProgressCallback progress = [&view, windowed](int percent) {
    if (windowed) view.set_percent(percent);
  };
  note_made_temp_file(state, target);
  const package::ForwardRead read = package::read_section_to_file(
      io_of(platform), package, package::k_payload_start, package::k_payload_end, progress, target);
  state.payload_path = target;
  // A section that is not there leaves a file the payload check then refuses; a copy that could
  // not be written says nothing about the package.
  if (read.write_failed) state.startup_failure = StartupFailure::temp_unwritable;
  if (windowed) view.close();
}

void resolve_split_volumes(State& state, platform::Platform& platform, UnpackingView& view,
                           const PayloadSettings& settings) {
  if (settings.volume_count <= 0) return;
  const std::string dir = package_directory(state, platform.system);
  if (settings.volume_names.empty()) {
    check_numbered_series(state, platform, settings, dir + "\\" + settings.product_name);
    return;
  }
  const std::vector<std::string> items = common::split_text(settings.volume_names, "+");
  if (!items.empty()) check_volume_list(state, platform, items, dir, view);
}

JoinResult join_volumes(platform::Platform& platform, const std::vector<std::string>& sources,
                        const std::string& target) {
  auto out = platform.files.open(target, platform::Access::write, platform::Share::read,
                                 platform::Disposition::create_always);
  if (!out) return JoinResult::target_unwritable;
  std::vector<char> buffer(k_join_block);
  for (const std::string& source : sources) {
    const JoinResult appended = append_file(platform, source, *out, buffer);
    if (appended != JoinResult::joined) return appended;
  }
  return out->flush() ? JoinResult::joined : JoinResult::target_unwritable;
}

void prepare_payload(State& state, platform::Platform& platform, UnpackingView& view) {
  const PayloadSettings settings = read_payload_settings(state, platform.files);
  const PayloadCopyRule rule = parse_packaging_mode(settings.packaging_mode);
  if (rule.has_copy) copy_payload_out(state, platform, view, rule);
  if (state.startup_failure != StartupFailure::none) return;
  resolve_split_volumes(state, platform, view, settings);
}

}  // namespace jev::config
