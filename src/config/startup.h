// Start-up of install mode up to the extracted configuration: the run mode from the test
// argument or the tag section, the configuration archive written into this run's folder in the
// temporary folder, its signature repaired and extracted with the password derived from the KEY
// resource; what stops a damaged package or a temporary folder that cannot be written; and the
// removal of this run's temporary files (and of what killed runs left there).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "config/state.h"
#include "package/file_handle.h"

namespace jev::config {

// How the extraction of the configuration archive ended.
enum class ConfigExtraction {
  extracted,
  damaged,       // the archive is damaged, or not made for this program's key
  write_failed,  // a file could not be written into the directory (disk full, no permission)
};

// Extracts every file of `archive` into `directory` (ends with a backslash) with `password`.
// Supplied by the caller so that start-up does not depend on how extraction is carried out.
using ConfigExtractor = std::function<ConfigExtraction(
    const std::string& archive, const std::string& directory, const std::string& password)>;

// The extraction through this program's own archive engine: every file with its path,
// overwriting, into the directory.
ConfigExtractor engine_config_extractor(platform::FileSystem& files);

// The configuration archive inside the configuration directory.
inline constexpr std::string_view k_config_archive_name = "data.7z";
inline constexpr std::string_view k_config_ini_name = "data.ini";
// The resource whose MD5 is the configuration archive's password.
inline constexpr std::string_view k_key_resource_type = "KEY";
inline constexpr int k_key_resource_id = 250;
inline constexpr std::string_view k_test_argument = "test";

// Derives the key of the configuration archive ahead of its use (see
// archive::prepare_default_aes_key), when this program is an install package. For a thread of
// its own that starts with the program: the key's 2^19 hashing steps then run while the window
// is made and the package is read. Does nothing otherwise; never throws. `hashing` is called
// once, when what precedes the hashing steps (the package's tag, the password, the system's
// hash functions) is done or has failed: on Windows those steps can wait for a library that
// another thread is loading, which the hashing steps themselves never do.
void prepare_configuration_key(const package::Io& io,
                               const std::function<void()>& hashing) noexcept;

// A new temporary name in `folder` (ends with a backslash), using state.temp_name_counter.
std::string new_temp_name(State& state, const package::Io& io, const std::string& folder);

// Decides the run mode and, in install mode, prepares the configuration (reads launch_args,
// which the caller has filled; fills own_path and run_dir when empty, config_dir,
// config_ini_path, payload_path and config_password). Returns k_mode_none, k_mode_install or
// k_mode_uninstall. A test run without a configuration section reads the run directory's
// data.ini. What stops the start-up goes into state.startup_failure: package_damaged for a
// tag that names no mode in a file that carries package sections (run mode none; a bare
// program without any section stays run mode none without failure), and in install mode for a
// configuration section that is missing (the package was cut short, or its markers are
// damaged) or cannot be extracted; temp_unwritable when the configuration cannot be written
// into the temporary folder. config_dir is then left empty, so nothing reads a half-extracted
// configuration (the directory made for it is still recorded for clean-up).
// The later install-mode steps (split payloads, switches, variables) are the caller's.
int prepare_config_steps(State& state, const package::Io& io, const ConfigExtractor& extract);

// How unpack_package_configuration ended.
enum class ConfigSection { unpacked, missing, damaged, write_failed };

// Reads the configuration section of own_path and unpacks it into a new directory of this
// run's folder, which becomes config_dir (and config_ini_path) once the extraction succeeded;
// sets config_password. Changes no failure state: the caller decides what each outcome means.
ConfigSection unpack_package_configuration(State& state, const package::Io& io,
                                           const ConfigExtractor& extract);

// This run's folder in the temporary folder (ends with a backslash), made on first use, when
// the folders and payload copies that killed runs left are removed too. Empty when the
// temporary folder cannot be written.
std::string run_temp_folder(State& state, const package::Io& io);

// Records `path` as a temporary file this run made (a payload copy, joined volumes).
void note_made_temp_file(State& state, const std::string& path);
// True when `path` is one of the temporary files recorded by note_made_temp_file.
bool is_made_temp_file(const State& state, const std::string& path);

// Removes what this run made in the temporary folder and nothing else: with `delete_payload`
// the files recorded by note_made_temp_file, then the configuration directory that
// prepare_config_steps created, with its contents (never the run directory of a test run, a
// package or a volume beside it), and this run's folder once nothing of the run is left in it.
// Each is forgotten once removed, so a second call does nothing. Failures are ignored.
void cleanup_temp_files(State& state, const package::Io& io, bool delete_payload);

// Removes a directory with everything below it (read-only files included; a link inside is
// removed, never followed); true when it is gone.
bool remove_directory_tree(platform::FileSystem& files, const std::string& directory);

}  // namespace jev::config
