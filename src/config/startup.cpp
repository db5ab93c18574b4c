// Install-mode start-up up to the extracted configuration, this run's folder in the temporary
// folder, and the temp clean-up.
#include "config/startup.h"

#include <optional>

#include "archive/aes_key_cache.h"
#include "archive/extractor.h"
#include "common/bytes.h"
#include "common/digest.h"
#include "package/archive_signature.h"
#include "package/markers.h"
#include "package/run_folder.h"
#include "package/section_reader.h"
#include "package/temp_name.h"

namespace jev::config {

namespace {

std::string configuration_password(const package::Io& io) {
  const package::Bytes key =
      io.system.own_resource(std::string(k_key_resource_type), k_key_resource_id);
  return common::md5_hex(common::as_view(key));
}

// Fills only what is still empty, so a caller can set either path beforehand. "C:\a\setup.exe"
// gives the directory "C:\a"; a path without a backslash gives an empty one.
void fill_own_path(State& state, const package::Io& io) {
  if (state.own_path.empty()) state.own_path = io.system.own_path();
  if (state.run_dir.empty()) {
    std::size_t slash = state.own_path.rfind('\\');
    state.run_dir = slash == std::string::npos ? std::string() : state.own_path.substr(0, slash);
  }
}

bool write_whole_file(platform::FileSystem& files, const std::string& path,
                      const package::Bytes& bytes) {
  auto file = files.open(path, platform::Access::write, platform::Share::none,
                         platform::Disposition::create_always);
  return file && package::write_file_bytes(*file, bytes);
}

// Writes the section into a new directory of this run's folder as data.7z, repairs its
// signature and extracts it there with the MD5 of the KEY resource as password. The directory
// is recorded as this run's own as soon as it exists; it becomes config_dir only once the
// extraction succeeded.
ConfigSection unpack_section(State& state, const package::Io& io, const package::Bytes& section,
                             const ConfigExtractor& extract) {
  const std::string folder = run_temp_folder(state, io);
  if (folder.empty()) return ConfigSection::write_failed;
  const std::string directory = new_temp_name(state, io, folder);
  if (directory.empty() || !io.files.create_directory(directory)) {
    return ConfigSection::write_failed;
  }
  state.made_config_dir = directory + "\\";
  const std::string archive = state.made_config_dir + std::string(k_config_archive_name);
  if (!write_whole_file(io.files, archive, section)) return ConfigSection::write_failed;
  package::restore_archive_signature(io, archive, 0);
  state.config_password = configuration_password(io);
  const ConfigExtraction extracted =
      extract ? extract(archive, state.made_config_dir, state.config_password)
              : ConfigExtraction::extracted;
  if (extracted == ConfigExtraction::write_failed) return ConfigSection::write_failed;
  if (extracted == ConfigExtraction::damaged) return ConfigSection::damaged;
  state.config_dir = state.made_config_dir;
  state.config_ini_path = state.config_dir + std::string(k_config_ini_name);
  return ConfigSection::unpacked;
}

bool write_error_among(const archive::ExtractResult& result) {
  for (const archive::EntryFailure& failure : result.failures) {
    if (failure.kind == archive::ErrorKind::write_error) return true;
  }
  return false;
}

}  // namespace

ConfigExtractor engine_config_extractor(platform::FileSystem& files) {
  return [&files](const std::string& archive, const std::string& directory,
                  const std::string& password) {
    archive::ExtractOptions options;
    options.destination = directory;
    const archive::ExtractResult result =
        archive::extract_file(files, archive, options, password, nullptr);
    if (result.complete) return ConfigExtraction::extracted;
    return write_error_among(result) ? ConfigExtraction::write_failed : ConfigExtraction::damaged;
  };
}

void prepare_configuration_key(const package::Io& io,
                               const std::function<void()>& hashing) noexcept {
  std::optional<archive::DecodeContext> context;
  try {
    if (package::read_package_tag(io, io.system.own_path()) == package::k_tag_install) {
      // The password's MD5 makes the system's hash functions ready, SHA-256 included.
      context = archive::password_context(configuration_password(io));
    }
  } catch (...) {
    // The start-up reads the configuration as ever and reports what is wrong with it.
  }
  // This call and the next stand outside the try block, and the function is noexcept, so an
  // exception from either would end the process.
  if (hashing) hashing();
  if (context) archive::prepare_default_aes_key(context->password_utf16le);
}

std::string new_temp_name(State& state, const package::Io& io, const std::string& folder) {
  return package::new_temp_name(io, folder, state.temp_name_counter);
}

int prepare_config_steps(State& state, const package::Io& io, const ConfigExtractor& extract) {
  fill_own_path(state, io);
  std::string tag;
  const bool test_run = !state.launch_args.empty() && state.launch_args.front() == k_test_argument;
  if (test_run) {
    tag = std::string(package::k_tag_install);
    state.config_dir = state.run_dir + "\\";
    state.config_ini_path = state.config_dir + std::string(k_config_ini_name);
  } else {
    tag = package::read_package_tag(io, state.own_path);
  }
  if (tag == package::k_tag_uninstall) return k_mode_uninstall;
  if (tag != package::k_tag_install) {
    // A tag that is damaged, cut or of another kind; a program without any section is no
    // package at all.
    if (package::carries_package_sections(io, state.own_path)) {
      state.startup_failure = StartupFailure::package_damaged;
    }
    return k_mode_none;
  }
  state.payload_path = state.own_path;
  switch (unpack_package_configuration(state, io, extract)) {
    case ConfigSection::unpacked:
      break;
    case ConfigSection::missing:
      // A test run reads the configuration beside the program; a package without one was cut
      // short or has damaged markers.
      if (!test_run) state.startup_failure = StartupFailure::package_damaged;
      break;
    case ConfigSection::damaged:
      state.startup_failure = StartupFailure::package_damaged;
      break;
    case ConfigSection::write_failed:
      state.startup_failure = StartupFailure::temp_unwritable;
      break;
  }
  if (state.startup_failure != StartupFailure::none) {
    state.config_dir.clear();
    state.config_ini_path.clear();
  }
  return k_mode_install;
}

ConfigSection unpack_package_configuration(State& state, const package::Io& io,
                                           const ConfigExtractor& extract) {
  fill_own_path(state, io);
  const package::Bytes section = package::read_section_backward(
      io, state.own_path, package::k_config_end, package::k_config_start,
      package::ScanOptions{package::k_lookup_chunk_size});
  if (section.empty()) return ConfigSection::missing;
  return unpack_section(state, io, section, extract);
}

std::string run_temp_folder(State& state, const package::Io& io) {
  if (!state.run_folder.empty()) return state.run_folder;
  const std::string temp = io.files.temp_folder();
  package::RunFolder folder = package::make_run_folder(io, temp, state.temp_name_counter);
  if (folder.path.empty()) return {};
  state.run_folder = folder.path;
  state.run_folder_lock = std::move(folder.lock);
  package::remove_abandoned_run_folders(io, temp, state.run_folder);
  return state.run_folder;
}

bool remove_directory_tree(platform::FileSystem& files, const std::string& directory) {
  return package::remove_tree(files, directory);
}

void note_made_temp_file(State& state, const std::string& path) {
  if (!path.empty()) state.made_temp_files.push_back(path);
}

bool is_made_temp_file(const State& state, const std::string& path) {
  for (const std::string& made : state.made_temp_files) {
    // The comparison is byte for byte, so a path must be passed exactly as it was recorded;
    // another letter case does not match.
    if (made == path) return true;
  }
  return false;
}

void cleanup_temp_files(State& state, const package::Io& io, bool delete_payload) {
  if (delete_payload) {
    for (const std::string& path : state.made_temp_files) io.files.remove_file(path);
    state.made_temp_files.clear();
  }
  if (!state.made_config_dir.empty()) {
    remove_directory_tree(io.files, state.made_config_dir);
    state.made_config_dir.clear();
  }
  if (state.made_temp_files.empty() && !state.run_folder.empty()) {
    package::RunFolder folder{state.run_folder, std::move(state.run_folder_lock)};
    package::release_run_folder(io, folder);
    state.run_folder.clear();
  }
}

}  // namespace jev::config
