// SOURCE_DATE_EPOCH, the clamped payload copy and the configuration copy.
#include "reproducible.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "host_path.h"
#ifdef _WIN32
#include "common/codepage.h"
#include "platform/win32/win32_file_system.h"
#endif

namespace jev::tools {

namespace fs = std::filesystem;

namespace {

fs::file_time_type file_time_of(std::int64_t epoch) {
  const std::chrono::sys_seconds when{std::chrono::seconds{epoch}};
  return std::chrono::time_point_cast<fs::file_time_type::duration>(
      fs::file_time_type::clock::from_sys(when));
}

// A folder's modification time. The standard library cannot set it on Windows (the call it
// makes opens no directory), so pack.exe sets it through the platform's file system there.
void set_folder_time(const fs::path& folder, fs::file_time_type when, std::error_code& ec) {
#ifdef _WIN32
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;  // FILETIME units
  constexpr std::int64_t k_1601_to_1970 = 11644473600LL * 10000000LL;
  const auto since_1970 =
      std::chrono::duration_cast<Ticks>(fs::file_time_type::clock::to_sys(when).time_since_epoch());
  const std::string gbk = common::utf8_to_gbk(utf8_path(folder));
  // A name without a code page 936 form is refused by the payload check after compression.
  if (gbk.empty() || common::gbk_to_utf8(gbk) != utf8_path(folder)) return;
  platform::win32::Win32FileSystem files;
  if (!files.set_times(gbk, std::nullopt, std::nullopt,
                       static_cast<std::uint64_t>(since_1970.count() + k_1601_to_1970))) {
    ec = std::make_error_code(std::errc::permission_denied);
  }
#else
  fs::last_write_time(folder, when, ec);
#endif
}

// Read-only or writable, executable or not: what version control keeps of a file's mode.
fs::perms kept_perms(fs::perms from, bool directory) {
  using P = fs::perms;
  P to = P::owner_read | P::group_read | P::others_read;
  if ((from & P::owner_write) != P::none) to |= P::owner_write;
  if (directory || (from & P::owner_exec) != P::none) {
    to |= P::owner_exec | P::group_exec | P::others_exec;
  }
  return to;
}

// Whether the tree needs the copy: a time after `limit`, or a mode version control would not
// give back.
bool needs_copy(const fs::path& root, fs::file_time_type limit, std::error_code& ec) {
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::file_status status = it->status(ec);
    if (ec) return false;
    const bool directory = fs::is_directory(status);
    if (it->last_write_time(ec) > limit) return true;
    if (status.permissions() != kept_perms(status.permissions(), directory)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::int64_t> source_date_epoch(std::string& error) {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr || *text == '\0') return std::nullopt;
  const std::string value = text;
  if (value.size() > 12 ||
      !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    error = "SOURCE_DATE_EPOCH is not a number of seconds: " + value;
    return std::nullopt;
  }
  return std::stoll(value);
}

bool clamp_payload_times(const std::string& directory, std::int64_t epoch,
                         const std::string& scratch, std::string& used, std::string& error) {
  const fs::path root = host_path(directory);
  const fs::file_time_type limit = file_time_of(epoch);
  std::error_code ec;
  used = directory;
  if (!needs_copy(root, limit, ec)) {
    if (ec) error = "cannot read " + directory;
    return !ec;
  }
  const fs::path copy = host_path(scratch) / "payload";
  std::vector<std::pair<fs::path, fs::file_time_type>> folders;  // times set last, deepest first
  fs::create_directory(copy, ec);
  folders.push_back({copy, std::min(fs::last_write_time(root, ec), limit)});
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path target = copy / fs::relative(it->path(), root, ec);
    const fs::file_time_type when = std::min(it->last_write_time(ec), limit);
    const fs::perms perms = it->status(ec).permissions();
    if (it->is_directory(ec)) {
      fs::create_directory(target, ec);
      folders.push_back({target, when});
    } else {
      fs::copy_file(it->path(), target, ec);
      if (!ec) fs::last_write_time(target, when, ec);
    }
    if (!ec) fs::permissions(target, kept_perms(perms, it->is_directory()), ec);
  }
  for (auto folder = folders.rbegin(); !ec && folder != folders.rend(); ++folder) {
    set_folder_time(folder->first, folder->second, ec);
  }
  if (ec) {
    error = "cannot copy the payload with its times clamped to SOURCE_DATE_EPOCH: " + ec.message();
    return false;
  }
  used = utf8_path(copy);
  return true;
}

bool copy_config_dir(const std::string& from, const std::string& to, std::string& error) {
  const fs::path root = host_path(from);
  const fs::path copy = host_path(to);
  std::error_code ec;
  fs::create_directory(copy, ec);
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path target = copy / fs::relative(it->path(), root, ec);
    const bool directory = it->is_directory(ec);
    if (directory) {
      fs::create_directory(target, ec);
    } else {
      fs::copy_file(it->path(), target, ec);
    }
    if (!ec) fs::permissions(target, kept_perms(fs::perms::owner_write, directory), ec);
  }
  if (ec) error = "cannot copy the configuration " + from + ": " + ec.message();
  return !ec;
}

std::vector<std::string> describe_build(const BuildReport& report) {
  std::vector<std::string> lines = describe_volumes(report.volumes);
  if (report.random_key) {
    lines.push_back(
        "  reproducible no: the key is random (give --key or package.key for the same bytes "
        "from the same inputs)");
  } else if (report.epoch) {
    lines.push_back(
        "  reproducible yes, times clamped to SOURCE_DATE_EPOCH=" + std::to_string(*report.epoch) +
        (report.times_clamped ? " (payload compressed from a copy)" : ""));
  } else {
    lines.push_back("  reproducible yes, with the payload's file times as they are");
  }
  return lines;
}

}  // namespace jev::tools
