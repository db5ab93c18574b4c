// Reading the uninst.dat an earlier installation left, and joining its records with new ones.
#include "uninstall/earlier_uninstaller.h"

#include <algorithm>
#include <unordered_set>

#include "common/gbk_text.h"
#include "common/keyed_record.h"
#include "common/split_text.h"
#include "config/action_records.h"
#include "config/config_value.h"
#include "config/ini_file.h"
#include "package/markers.h"
#include "package/section_reader.h"
#include "uninstall/removal_guard.h"
#include "uninstall/uninstall_records.h"
#include "uninstall/uninstall_settings.h"

namespace jev::uninstall {
namespace {

constexpr std::string_view k_line_break = "\r\n";

std::vector<std::string> lines_of(std::string_view settings, std::string_view key) {
  return common::split_text(common::get_record_value(settings, key), k_line_break);
}

// Adds the paths of `earlier` that `into` lacks, in their order.
void add_paths(std::vector<std::string>& into, const std::vector<std::string>& earlier,
               const std::string& from, const std::string& to) {
  std::unordered_set<std::string> known;
  for (const std::string& path : into) known.insert(comparable_path(path));
  for (const std::string& path : earlier) {
    if (path.empty()) continue;
    std::string moved = relocated_path(path, from, to);
    if (known.insert(comparable_path(moved)).second) into.push_back(std::move(moved));
  }
}

std::size_t depth_of(const std::string& path) {
  return std::count(path.begin(), path.end(), '\\');
}

std::string registry_identity(const RegistryRecord& record) {
  return common::ascii_lower(record.line) + '|' + (record.view == "64" ? "64" : "");
}

}  // namespace

EarlierUninstaller read_earlier_uninstaller(platform::Platform& platform,
                                            const std::string& install_dir) {
  EarlierUninstaller earlier;
  const std::string path = install_dir + "\\" + std::string(k_file_uninst_dat);
  platform::FileSystem& files = platform.files;
  if (!files.exists(path)) return earlier;
  earlier.kind = EarlierUninstaller::Kind::unreadable;
  if (files.is_directory(path)) return earlier;
  const package::Io io = package::io_of(platform);
  const package::Bytes settings = package::read_section_backward(
      io, path, package::k_uninst_ini_end, package::k_uninst_ini_start);
  earlier.settings.assign(settings.begin(), settings.end());
  const config::IniFile ini = config::IniFile::parse(earlier.settings);
  earlier.product_name = ini.value(k_section_uninstall, k_key_product_name);
  if (!earlier.product_name.empty()) earlier.kind = EarlierUninstaller::Kind::readable;
  return earlier;
}

bool is_same_product(const EarlierUninstaller& earlier, std::string_view product_name) {
  return earlier.kind == EarlierUninstaller::Kind::readable && !product_name.empty() &&
         common::equals_ascii_nocase(earlier.product_name, product_name);
}

UninstallRecords records_of_settings(std::string_view settings) {
  UninstallRecords records;
  const config::IniFile ini = config::IniFile::parse(settings);
  records.install_dir = ini.value(k_section_uninstall, k_key_install_path);
  records.files = lines_of(settings, k_record_paths);
  records.directories = lines_of(settings, k_record_directories);
  records.link_files = recorded_shortcut_files(ini);
  std::vector<std::string> lines = lines_of(settings, k_record_registry);
  std::vector<std::string> views = lines_of(settings, k_record_registry_views);
  std::vector<std::string> kinds = lines_of(settings, k_record_registry_kinds);
  views.resize(lines.size());
  kinds.resize(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    records.registry.push_back({std::move(lines[i]), std::move(views[i]), std::move(kinds[i])});
  }
  return records;
}

void add_earlier_records(UninstallRecords& into, const UninstallRecords& earlier) {
  const std::string& from = earlier.install_dir;
  const std::string& to = into.install_dir;
  add_paths(into.files, earlier.files, from, to);
  // The earlier folders were made first: they lead, and a parent always precedes its children.
  std::vector<std::string> folders;
  add_paths(folders, earlier.directories, from, to);
  add_paths(folders, into.directories, {}, {});
  std::stable_sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
    return depth_of(comparable_path(a)) < depth_of(comparable_path(b));
  });
  into.directories = std::move(folders);
  add_paths(into.link_files, earlier.link_files, {}, {});
  for (const RegistryRecord& record : earlier.registry) {
    const std::string identity = registry_identity(record);
    const auto same =
        std::find_if(into.registry.begin(), into.registry.end(),
                     [&](const RegistryRecord& r) { return registry_identity(r) == identity; });
    if (same == into.registry.end()) {
      into.registry.push_back(record);
    } else if (record.kind == "key") {
      same->kind = "key";
    }
  }
}

}  // namespace jev::uninstall
