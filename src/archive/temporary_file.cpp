// Temporary files beside their targets: created only when new, the next number tried when a
// name is taken.
#include "archive/temporary_file.h"

#include <atomic>
#include <chrono>
#include <cstdio>

#include "archive/output_folders.h"

namespace jev::archive {
namespace {

// Names found taken (by another run, or left by a killed one) passed over before giving up.
constexpr int k_taken_names_passed = 4096;
// Refusals passed over: a folder of that name, or a file of that name being deleted.
constexpr int k_refusals_passed = 8;

// Mixes the time, an address of this process and a count of runs, so that runs started
// together (two installers at once) start far apart.
std::uint32_t starting_number() {
  static std::atomic<std::uint32_t> runs{0};
  std::uint64_t seed =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  seed ^= static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&seed)) << 13;
  seed += runs.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ull;
  seed ^= seed >> 33;
  seed *= 0xFF51AFD7ED558CCDull;
  seed ^= seed >> 33;
  // Four hex digits to start with; the number grows past them only in a huge folder.
  return static_cast<std::uint32_t>(seed & 0xFFFFu);
}

}  // namespace

void PendingFile::discard() noexcept {
  try {
    out_.reset();
    if (!temp_path_.empty()) files_.remove_file(temp_path_);
  } catch (...) {
    // Nothing more can be done while unwinding; the temporary file may stay.
  }
}

TemporaryNames::TemporaryNames() : next_(starting_number()) {}

std::unique_ptr<PendingFile> TemporaryNames::create(platform::FileSystem& files,
                                                    const std::string& directory,
                                                    const std::string& target_name) {
  // A short name: no longer than most targets' names, so it fits wherever the target fits.
  const std::string avoided = is_temporary_name(target_name) ? folded_name(target_name) : "";
  int taken = 0;
  int refused = 0;
  while (taken < k_taken_names_passed && refused < k_refusals_passed) {
    char name[16];
    std::snprintf(name, sizeof name, "~jx%04X.tmp", static_cast<unsigned>(next_++));
    if (!avoided.empty() && folded_name(name) == avoided) continue;
    std::string temp = directory + '\\' + name;
    auto out = files.open(temp, platform::Access::write, platform::Share::none,
                          platform::Disposition::create_new);
    if (out) return std::make_unique<PendingFile>(files, std::move(temp), std::move(out));
    const std::uint32_t error = files.last_error();
    if (error == platform::k_error_file_exists || error == platform::k_error_already_exists) {
      ++taken;
    } else if (error == platform::k_error_access_denied) {
      ++refused;
    } else {
      return nullptr;
    }
  }
  return nullptr;
}

}  // namespace jev::archive
