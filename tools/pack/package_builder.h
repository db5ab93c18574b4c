// The package builder: an installer image followed by the tag section, the payload section (a
// 7z archive) and the configuration section (a 7z archive encrypted with the MD5 hex of the key,
// headers included, its second byte stored as 0x0A). The KEY/250 resource of the copied image
// gets the key bytes.
#pragma once

#include <string>

#include "image_identity.h"
#include "payload_volumes.h"
#include "reproducible.h"
#include "seven_zip_tool.h"

namespace jev::tools {

struct PackOptions {
  std::string image_path;  // the installer executable; anything behind its tag is dropped
  // A directory (compressed with 7zz) or a ready 7z archive; either way its entry names need a
  // code page 936 form and its methods must be ones the installer decodes.
  std::string payload_path;
  std::string config_dir;  // the configuration files
  // Password of the payload archive (empty: none), GBK as the configuration stores it; the
  // install gives it to the extraction, which takes it as that text, so the archiver gets its
  // UTF-8 form, and the payload check opens the archive with it.
  std::string payload_password;
  PayloadLayout payload_layout;  // how a payload directory is compressed
  std::string key;               // the three key bytes
  std::string output_path;
  std::string tag = "jev-1";
  bool patch_key = true;   // false only for test images without a KEY resource
  ImageIdentity identity;  // icon and version resource of a project build
  // Volumes and reproducible builds.
  VolumePlan volumes;             // size 0: the payload stays inside the package
  BuildReport* report = nullptr;  // receives the volumes written and the time used, when set
};

// Whether a file can be written at `path`: its folder exists and `path` is not a folder.
// Checked before any work is done, so that a mistyped -o does not cost a compression.
bool check_output_path(const std::string& path, std::string& error);

// Writes the package; false with `error` set on failure (no output file is left then). The same
// options, inputs and key give the same bytes: the archives' IVs are derived from their
// contents, the configuration archive holds no times, and SOURCE_DATE_EPOCH clamps the
// payload's file times when it is set. With volumes the payload section is empty and the
// volumes are written beside the package.
bool build_package(const PackOptions& options, std::string& error);

// Compresses the payload directory `directory` into `archive` as a package build does (with
// `password`, GBK, when not empty), and checks it the same way; false with `error` set (and no
// archive left) on failure.
bool write_payload_archive(const std::string& directory, const std::string& archive,
                           const std::string& password, const PayloadLayout& layout,
                           std::string& error);

// The bytes of `image` in front of its first tag section, or all of them when it has none.
std::string image_before_tag(const std::string& image);

// Parses six hexadecimal digits into three bytes; false when `hex` is not exactly that.
bool parse_key_hex(const std::string& hex, std::string& key);

// The companion files in their stored forms: packed JEVREG.db, DES-encrypted GUItext.ini and
// Except.ini (passwords from the build settings). `kind` is "jevreg", "guitext" or "except".
bool store_companion_file(const std::string& kind, const std::string& plain_path,
                          const std::string& output_path, std::string& error);

}  // namespace jev::tools
