// Package builder: image copy, key patch, the three sections, companion files.
#include "package_builder.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "archive_reseal.h"
#include "common/codepage.h"
#include "common/des_text.h"
#include "common/digest.h"
#include "common/packed_data.h"
#include "host_path.h"
#include "package/archive_signature.h"
#include "package/markers.h"
#include "package/section_writer.h"
#include "payload_check.h"
#include "pe_layout.h"
#include "pe_resource.h"
#include "seven_zip_tool.h"

namespace jev::tools {

namespace fs = std::filesystem;

namespace {

// Builds an installer package and, separately, its companion files. build_package loads the
// installer image, cuts off what an earlier package left behind it, patches the key, gets the
// payload and the configuration as 7z archives and has write_package put the sections behind the
// image. Archives made on the way live in a ScratchDir, so that object has to outlast the writing.
// A failed step returns false with the reason in `error`, which ends the chain. The output file is
// opened only after the key, image, payload and configuration have passed their steps.
bool read_file(const std::string& path, std::string& out, std::string& error) {
  std::ifstream in(host_path(path), std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) error = "cannot read " + path;
  return !in.bad();
}

bool write_file(const std::string& path, const std::string& data, std::string& error) {
  std::ofstream out(host_path(path), std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  // Tested after close() so that a failure while flushing buffered data counts too. A failed open
  // leaves the stream in its fail state, so it is also reported here.
  if (!out) error = "cannot write " + path;
  return static_cast<bool>(out);
}

// A private scratch directory, removed with its contents when the object goes.
class ScratchDir {
 public:
  ScratchDir() : path_(make_scratch_dir("jevpack.")) {}
  ~ScratchDir() {
    std::error_code ec;
    // An empty path means the directory could not be created, so there is nothing to remove.
    // Errors land in `ec` and are dropped, since a destructor cannot return them.
    if (!path_.empty()) fs::remove_all(host_path(path_), ec);
  }
  // Not copyable: a copy's destructor would delete the directory while the other object still uses
  // it.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A payload directory compressed into `archive`: from a copy with clamped times when
// SOURCE_DATE_EPOCH asks for one, with IVs of its own when it is encrypted.
bool compress_payload(const std::string& directory, const std::string& scratch,
                      const std::string& archive, const std::string& password,
                      const PayloadLayout& layout, BuildReport& report, std::string& error) {
  report.epoch = source_date_epoch(error);
  if (!error.empty()) return false;
  std::string source = directory;
  if (report.epoch && !clamp_payload_times(directory, *report.epoch, scratch, source, error)) {
    return false;
  }
  report.times_clamped = source != directory;
  return compress_directory(source, archive, password, layout, error) &&
         (password.empty() || reseal_archive(archive, password, error));
}

// The payload as a 7z file: the given archive, or the directory compressed into `scratch`.
bool payload_archive(const PackOptions& options, const std::string& scratch, std::string& archive,
                     BuildReport& report, std::string& error) {
  std::error_code ec;
  if (fs::is_directory(host_path(options.payload_path), ec)) {
    archive = scratch + "/payload.7z";
    // The archiver reads its arguments as UTF-8 and derives the key from their UTF-16 form, as
    // the installer does from the GBK text.
    return compress_payload(options.payload_path, scratch, archive,
                            common::gbk_to_utf8(options.payload_password), options.payload_layout,
                            report, error);
  }
  std::ifstream in(host_path(options.payload_path), std::ios::binary);
  unsigned char head[8] = {};
  if (!in || !in.read(reinterpret_cast<char*>(head), 8) || !package::is_7z_signature(head, 8)) {
    error = "payload is neither a directory nor a 7z archive: " + options.payload_path;
    return false;
  }
  archive = options.payload_path;
  return true;
}

// The payload must be one the installer can extract and record.
bool check_payload_archive(const PackOptions& options, const std::string& archive,
                           std::string& error) {
  std::string warning;
  if (!check_payload(archive, options.payload_path, options.payload_password, error, warning)) {
    return false;
  }
  if (!warning.empty()) std::fprintf(stderr, "pack: warning: %s\n", warning.c_str());
  return true;
}

// The configuration archive with its second byte altered as a package stores it. It is made
// from a copy with fixed permissions (holding the volume count when there are volumes), stores
// no times and gets IVs of its own, so that it depends only on the files and the key.
bool config_archive(const PackOptions& options, const std::string& scratch,
                    const VolumeReport& volumes, std::string& bytes, std::string& error) {
  const std::string archive = scratch + "/config.7z";
  const std::string copy = scratch + "/config";
  const std::string password = common::md5_hex(options.key);
  if (!copy_config_dir(options.config_dir, copy, error) ||
      (!volumes.volumes.empty() && !store_volume_count(copy, volumes.volumes.size(), error)) ||
      !compress_directory(copy, archive, password,
                          PayloadLayout{.one_block = true, .store_times = false}, error) ||
      !reseal_archive(archive, password, error) || !read_file(archive, bytes, error)) {
    return false;
  }
  bytes[1] = '\x0A';
  return true;
}

// The folder the package is written into, where its volumes go.
std::string output_directory(const std::string& output_path) {
  const fs::path parent = host_path(output_path).parent_path();
  return parent.empty() ? std::string(".") : utf8_path(parent);
}

void write_marker(std::ofstream& out, std::string_view marker) {
  out.write(marker.data(), static_cast<std::streamsize>(marker.size()));
  out.put(package::k_marker_suffix);
}

// One section whose content is a file, copied in blocks (payloads may be large); an empty path
// gives an empty section (the payload is in volumes).
bool write_file_section(std::ofstream& out, std::string_view start, std::string_view end,
                        const std::string& path, std::string& error) {
  if (path.empty()) {
    out.put('\0');
    write_marker(out, start);
    write_marker(out, end);
    return true;
  }
  std::ifstream in(host_path(path), std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  out.put('\0');
  write_marker(out, start);
  std::vector<char> block(1 << 20);
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    out.write(block.data(), in.gcount());
  }
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  write_marker(out, end);
  return true;
}

// Writes image, tag, payload and configuration in that order. The tag and configuration are framed
// in memory, while the payload is streamed from its file. On false a partial output file may
// remain, which build_package removes.
bool write_package(const PackOptions& options, const std::string& image, const std::string& payload,
                   const std::string& config, std::string& error) {
  std::ofstream out(host_path(options.output_path), std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot create " + options.output_path;
    return false;
  }
  out.write(image.data(), static_cast<std::streamsize>(image.size()));
  const std::string tag =
      package::frame_section(package::k_tag_start, package::k_tag_end, options.tag);
  out.write(tag.data(), static_cast<std::streamsize>(tag.size()));
  if (!write_file_section(out, package::k_payload_start, package::k_payload_end, payload, error)) {
    return false;
  }
  const std::string framed =
      package::frame_section(package::k_config_start, package::k_config_end, config);
  out.write(framed.data(), static_cast<std::streamsize>(framed.size()));
  out.close();
  if (!out) error = "cannot write " + options.output_path;
  return static_cast<bool>(out);
}

// The image as the package carries it: without the signature packing breaks (with a warning),
// with the project's icon and version resource and the key, its checksum made right again.
bool prepare_image(const PackOptions& options, std::string& image, std::string& error) {
  std::string ignored;
  if (auto layout = read_pe_layout(image, ignored); layout && remove_signature(image, *layout)) {
    std::fprintf(stderr, "pack: warning: %s\n", signed_image_warning(options.image_path).c_str());
  }
  if (!apply_image_identity(image, options.identity, error) ||
      (options.patch_key && !patch_key_resource(image, options.key, error))) {
    error = options.image_path + ": " + error;
    return false;
  }
  if (auto layout = read_pe_layout(image, ignored)) refresh_checksum(image, *layout);
  return true;
}

}  // namespace

// Lets a finished package serve as the image for a new one. With the marker found at 5001, the
// result is the first 5000 bytes, without the 0x00 at 5000. A marker at 0 gives an empty string,
// as at - 1 would wrap around.
std::string image_before_tag(const std::string& image) {
  std::string needle(package::k_tag_start);
  needle += package::k_marker_suffix;
  std::size_t at = image.find(needle);
  if (at == std::string::npos) return image;
  // The byte in front of the marker is the section's 0x00.
  return image.substr(0, at == 0 ? 0 : at - 1);
}

// Takes the digits in pairs, in either case: "0a1BFF" gives the bytes 0A 1B FF. When a later pair
// is bad, `key` already holds the bytes before it, so use it only on true.
bool parse_key_hex(const std::string& hex, std::string& key) {
  if (hex.size() != 6) return false;
  key.clear();
  for (std::size_t i = 0; i < 6; i += 2) {
    // The cast matters because isxdigit is undefined for negative values, which a signed char
    // above 0x7F would give.
    if (!std::isxdigit(static_cast<unsigned char>(hex[i])) ||
        !std::isxdigit(static_cast<unsigned char>(hex[i + 1]))) {
      return false;
    }
    key += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return true;
}

bool check_output_path(const std::string& path, std::string& error) {
  std::error_code ec;
  const fs::path output = fs::absolute(host_path(path), ec);
  if (ec || path.empty()) {
    error = "cannot write " + path;
    return false;
  }
  if (fs::is_directory(output, ec)) {
    error = path + " is a folder: give the file to write";
    return false;
  }
  if (!fs::is_directory(output.parent_path(), ec)) {
    error = "the folder " + utf8_path(output.parent_path()) + " does not exist (for " + path + ")";
    return false;
  }
  return true;
}

bool write_payload_archive(const std::string& directory, const std::string& archive,
                           const std::string& password, const PayloadLayout& layout,
                           std::string& error) {
  if (!check_output_path(archive, error)) return false;
  std::string warning;
  ScratchDir scratch;
  BuildReport report;
  if (!scratch.path().empty() &&
      compress_payload(directory, scratch.path(), archive, common::gbk_to_utf8(password), layout,
                       report, error) &&
      check_payload(archive, directory, password, error, warning)) {
    if (!warning.empty()) std::fprintf(stderr, "pack: warning: %s\n", warning.c_str());
    return true;
  }
  std::error_code ec;
  fs::remove(host_path(archive), ec);
  return false;
}

bool build_package(const PackOptions& options, std::string& error) {
  if (options.key.size() != 3) {
    error = "the key must be three bytes";
    return false;
  }
  if (!check_output_path(options.output_path, error)) return false;
  std::string image;
  if (!read_file(options.image_path, image, error)) return false;
  image = image_before_tag(image);
  if (!prepare_image(options, image, error)) return false;
  ScratchDir scratch;
  if (scratch.path().empty()) {
    error = "cannot create a scratch directory";
    return false;
  }
  std::string payload;
  std::string config;
  BuildReport local;
  BuildReport& report = options.report != nullptr ? *options.report : local;
  if (!payload_archive(options, scratch.path(), payload, report, error) ||
      !check_payload_archive(options, payload, error)) {
    return false;
  }
  if (options.volumes.size != 0 && !cut_volumes(payload, output_directory(options.output_path),
                                                options.volumes, report.volumes, error)) {
    return false;
  }
  const std::string in_package = options.volumes.size != 0 ? std::string() : payload;
  if (!config_archive(options, scratch.path(), report.volumes, config, error) ||
      !write_package(options, image, in_package, config, error)) {
    std::error_code ec;
    fs::remove(host_path(options.output_path), ec);
    remove_volumes(report.volumes);
    return false;
  }
  return true;
}

bool store_companion_file(const std::string& kind, const std::string& plain_path,
                          const std::string& output_path, std::string& error) {
  std::string plain;
  if (!read_file(plain_path, plain, error)) return false;
  std::string stored;
  if (kind == "jevreg") {
    stored = common::pack_data(plain);
  } else if (kind == "guitext") {
    stored = common::des_encrypt_text(plain, JEV_GUITEXT_PASSWORD);
  } else if (kind == "except") {
    stored = common::des_encrypt_text(plain, JEV_EXCEPT_PASSWORD);
  } else {
    error = "unknown companion file kind: " + kind;
    return false;
  }
  // An empty result for input that was not empty is the sign of failure; an empty source file may
  // rightly give an empty result.
  if (stored.empty() && !plain.empty()) {
    error = plain_path + " is too large for the stored form";
    return false;
  }
  return write_file(output_path, stored, error);
}

}  // namespace jev::tools
