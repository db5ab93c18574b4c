// Install-mode start-up up to the extracted configuration, and the temp clean-up.
#include "config/startup.h"

#include <optional>

#include "archive/aes_key_cache.h"
#include "archive/extractor.h"
#include "common/bytes.h"
#include "common/digest.h"
#include "package/archive_signature.h"
#include "package/markers.h"
#include "package/section_reader.h"
#include "package/temp_name.h"

namespace jev::config {

namespace {

// Finds the run mode from the tag in the executable and, for an install package, writes its
// configuration section into a fresh temporary directory and extracts it there.
// prepare_config_steps drives this: own path, tag, section, then unpack_configuration, which
// stores in State what it has created. cleanup_temp_files works from those records alone, so it
// must run after them and with the same State. prepare_configuration_key computes the same
// password from the same resource but touches no State, so it does not depend on how far the other
// path has come.
std::string without_trailing_backslash(std::string path) {
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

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

// Writes the section to a new temporary directory as data.7z, repairs its signature and
// extracts it there with the MD5 of the KEY resource as password. The directory is recorded
// as this run's own as soon as it exists; any failure marks the configuration unusable.
void unpack_configuration(State& state, const package::Io& io, const package::Bytes& section,
                          const ConfigExtractor& extract) {
  // Set before the first step, so that every early return below leaves the mark in place; only the
  // last assignment can clear it.
  state.config_unusable = true;
  std::string directory = new_temp_name(state, io, io.files.temp_folder());
  if (directory.empty()) return;
  state.config_dir = directory + "\\";
  state.config_ini_path = state.config_dir + std::string(k_config_ini_name);
  if (!io.files.create_directory(directory)) return;
  // config_dir is already set by now and stays set even when the directory could not be created.
  // Clean-up therefore goes by this separate field, filled only after a successful creation.
  state.made_config_dir = state.config_dir;
  const std::string archive = state.config_dir + std::string(k_config_archive_name);
  if (!write_whole_file(io.files, archive, section)) return;
  package::restore_archive_signature(io, archive, 0);
  state.config_password = configuration_password(io);
  // An empty extract function clears the mark without extracting anything.
  state.config_unusable = extract && !extract(archive, state.config_dir, state.config_password);
}

}  // namespace

ConfigExtractor engine_config_extractor(platform::FileSystem& files) {
  // The file system is captured by reference and must outlive the returned function.
  return [&files](const std::string& archive, const std::string& directory,
                  const std::string& password) {
    archive::ExtractOptions options;
    options.destination = directory;
    return archive::extract_file(files, archive, options, password, nullptr).complete;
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
  // The test argument takes the place of the tag, which is then not read. If the executable does
  // hold a configuration section, unpack_configuration below still replaces both paths set here.
  if (!state.launch_args.empty() && state.launch_args.front() == k_test_argument) {
    tag = std::string(package::k_tag_install);
    state.config_dir = state.run_dir + "\\";
    state.config_ini_path = state.config_dir + std::string(k_config_ini_name);
  } else {
    tag = package::read_package_tag(io, state.own_path);
  }
  if (tag != package::k_tag_install) {
    return tag == package::k_tag_uninstall ? k_mode_uninstall : k_mode_none;
  }
  package::Bytes section = package::read_section_backward(
      io, state.own_path, package::k_config_end, package::k_config_start,
      package::ScanOptions{package::k_lookup_chunk_size});
  state.payload_path = state.own_path;
  if (!section.empty()) unpack_configuration(state, io, section, extract);
  return k_mode_install;
}

bool remove_directory_tree(platform::FileSystem& files, const std::string& directory) {
  const std::string root = without_trailing_backslash(directory);
  // An empty path and a lone backslash both end up empty here and are refused before anything is
  // listed or deleted.
  if (root.empty()) return false;
  for (const platform::DirEntry& entry : files.list_directory(root)) {
    const std::string child = root + "\\" + entry.name;
    if (entry.is_directory) {
      // Results for single entries are ignored; the return value depends only on the removal of
      // the directory itself at the end.
      remove_directory_tree(files, child);
    } else {
      // Extracted files keep their archive attributes; a read-only one would stay otherwise.
      files.set_attributes(child, platform::k_attr_normal);
      files.remove_file(child);
    }
  }
  return files.remove_directory(root);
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
    // Without delete_payload the list is kept, so a later call can still remove these files.
    state.made_temp_files.clear();
  }
  if (!state.made_config_dir.empty()) {
    remove_directory_tree(io.files, state.made_config_dir);
    state.made_config_dir.clear();
  }
}

}  // namespace jev::config
