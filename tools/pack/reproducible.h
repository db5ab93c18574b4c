// What keeps a build reproducible besides the IVs (archive_reseal.h): the time of the build
// given by SOURCE_DATE_EPOCH, to which the payload's newer file times are clamped (a fresh
// checkout gives every file the time of the checkout), and a configuration copy whose files
// carry fixed permissions whatever the builder's umask.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "payload_volumes.h"

namespace jev::tools {

// What a build did beyond writing the package, for its summary.
struct BuildReport {
  VolumeReport volumes;
  std::optional<std::int64_t> epoch;  // SOURCE_DATE_EPOCH, when it was set
  bool times_clamped = false;         // the payload was compressed from a copy with clamped times
  bool random_key = false;            // set by the caller: no key was given
};

// The summary's lines: the volumes, and whether the build is reproducible.
std::vector<std::string> describe_build(const BuildReport& report);

// SOURCE_DATE_EPOCH as seconds since 1970; nullopt when it is not set. A value that is not a
// decimal number sets `error` (such a build should not pass as a reproducible one).
std::optional<std::int64_t> source_date_epoch(std::string& error);

// The directory to compress: `directory` itself when no entry in it is newer than `epoch`,
// else a copy in `scratch` in which those entries carry `epoch`. Permissions of the copy are
// those version control keeps: read-only or writable, executable or not.
bool clamp_payload_times(const std::string& directory, std::int64_t epoch,
                         const std::string& scratch, std::string& used, std::string& error);

// Copies the configuration directory `from` into the new directory `to`, every file with
// permissions 0644 and every folder 0755.
bool copy_config_dir(const std::string& from, const std::string& to, std::string& error);

}  // namespace jev::tools
