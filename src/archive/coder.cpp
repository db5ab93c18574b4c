// Method names, the method table and make_decoder: the one place that maps a coder of a folder
// to its decoder object.
#include "archive/coder.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "archive/decoders.h"
#include "archive/lzma_decoder.h"

namespace jev::archive {
namespace {

// One row of the method table. An id can be listed with supported set to false, which gives it a
// readable name for the error text while make_decoder still refuses it.
struct method_entry {
  std::vector<std::uint8_t> id;
  const char* name;
  bool supported;
};

// Newer archives may name the branch converters with one-byte ids; both forms are accepted.
const std::vector<std::uint8_t> k_x86_short{0x04};
const std::vector<std::uint8_t> k_arm_short{0x07};
const std::vector<std::uint8_t> k_armt_short{0x08};
// Kept out of coder.h: every constant there is built in each file that includes it.
const std::vector<std::uint8_t> k_bzip2{0x04, 0x02, 0x02};
const std::vector<std::uint8_t> k_ppmd{0x03, 0x04, 0x01};

// The table is built on the first call and copies the id vectors above and in coder.h, so that
// call must come after those constants are initialised, not from another file's static
// initialiser. A row marked true also needs a branch in make_decoder or make_single_input, because
// an id matched by neither ends up as ARM Thumb.
const std::vector<method_entry>& method_table() {
  static const std::vector<method_entry> table = {
      {method::copy, "Copy", true},
      {method::delta, "Delta", true},
      {method::arm64, "ARM64", true},
      {method::lzma2, "LZMA2", true},
      {method::lzma, "LZMA", true},
      {method::bcj_x86, "BCJ", true},
      {k_x86_short, "BCJ", true},
      {method::bcj2, "BCJ2", true},
      {method::arm, "ARM", true},
      {k_arm_short, "ARM", true},
      {method::armt, "ARMT", true},
      {k_armt_short, "ARMT", true},
      {method::deflate, "Deflate", true},
      {method::aes256, "7zAES", true},
      {k_ppmd, "PPMD", true},
      {k_bzip2, "BZip2", true},
      {{0x04, 0x01, 0x09}, "Deflate64", false},
      {{0x03, 0x03, 0x02, 0x05}, "PPC", false},
      {{0x05}, "PPC", false},
      {{0x03, 0x03, 0x04, 0x01}, "IA64", false},
      {{0x06}, "IA64", false},
      {{0x03, 0x03, 0x08, 0x05}, "SPARC", false},
      {{0x09}, "SPARC", false},
      {{0x0B}, "RISCV", false},
      {{0x04, 0xF7, 0x11, 0x01}, "ZSTD", false},
      {{0x04, 0xF7, 0x11, 0x02}, "BROTLI", false},
      {{0x04, 0xF7, 0x11, 0x04}, "LZ4", false},
  };
  return table;
}

// Linear search whose result points into the static table, so it stays valid after the call; null
// means the id isn't listed.
const method_entry* find_method(const std::vector<std::uint8_t>& id) {
  for (const method_entry& entry : method_table()) {
    // Vector equality compares length as well as bytes, so the one-byte id 04 (BCJ) doesn't match
    // 04 01 08 (Deflate).
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

// Receives what make_single_input leaves over: the ARM64, ARM and ARM Thumb ids. The last return
// doesn't test the id, so it relies on the caller having passed only these.
std::unique_ptr<InStream> make_branch_filter(const CoderSpec& spec, std::unique_ptr<InStream> in,
                                             std::uint64_t unpack_size) {
  const auto& id = spec.method_id;
  if (id == method::arm64) {
    return make_branch_decoder(branch_arch::arm64, std::move(in), spec.properties, unpack_size);
  }
  if (id == method::arm || id == k_arm_short) {
    return make_branch_decoder(branch_arch::arm, std::move(in), spec.properties, unpack_size);
  }
  return make_branch_decoder(branch_arch::armt, std::move(in), spec.properties, unpack_size);
}

// Picks the decoder for the methods with one input. Copy, BCJ, Deflate and BZip2 are built without
// the property bytes, so whatever the archive stores there is ignored; only AES gets the context
// with the password.
std::unique_ptr<InStream> make_single_input(const CoderSpec& spec, std::unique_ptr<InStream> in,
                                            std::uint64_t unpack_size,
                                            const DecodeContext& context) {
  const auto& id = spec.method_id;
  const auto& props = spec.properties;
  if (id == method::copy) return make_copy_decoder(std::move(in), unpack_size);
  if (id == method::lzma) return make_lzma_decoder(std::move(in), props, unpack_size);
  if (id == method::lzma2) return make_lzma2_decoder(std::move(in), props, unpack_size);
  if (id == method::bcj_x86 || id == k_x86_short) {
    return make_bcj_x86_decoder(std::move(in), unpack_size);
  }
  if (id == method::delta) return make_delta_decoder(std::move(in), props, unpack_size);
  if (id == method::deflate) return make_deflate_decoder(std::move(in), unpack_size);
  if (id == method::aes256) return make_aes_decoder(std::move(in), props, unpack_size, context);
  if (id == k_bzip2) return make_bzip2_decoder(std::move(in), unpack_size);
  if (id == k_ppmd) return make_ppmd_decoder(std::move(in), props, unpack_size);
  return make_branch_filter(spec, std::move(in), unpack_size);
}

}  // namespace

// The switch has no default, which lets compilers warn when a new ErrorKind lacks a name; a value
// outside the enumeration falls through to the last return.
const char* error_kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::none:
      return "no error";
    case ErrorKind::damaged:
      return "damaged archive";
    case ErrorKind::crc_mismatch:
      return "CRC mismatch";
    case ErrorKind::wrong_password:
      return "wrong password";
    case ErrorKind::unsupported:
      return "unsupported method";
    case ErrorKind::io_error:
      return "read error";
    case ErrorKind::write_error:
      return "write error";
    case ErrorKind::unsafe_path:
      return "unsafe path";
    case ErrorKind::not_archive:
      return "not an archive";
  }
  return "unknown error";
}

// An unlisted id is spelled as two hex digits a byte without separators: 04 F7 11 05 gives
// "04F71105".
std::string method_name(const std::vector<std::uint8_t>& method_id) {
  if (const method_entry* entry = find_method(method_id)) return entry->name;
  std::string hex;
  for (std::uint8_t b : method_id) {
    // Two digits and the terminating null.
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", b);
    hex += digits;
  }
  return hex.empty() ? "(empty method id)" : hex;
}

bool is_supported_method(const std::vector<std::uint8_t>& method_id) {
  const method_entry* entry = find_method(method_id);
  return entry != nullptr && entry->supported;
}

std::unique_ptr<InStream> make_decoder(const CoderSpec& spec,
                                       std::vector<std::unique_ptr<InStream>> inputs,
                                       std::uint64_t unpack_size, const DecodeContext& context) {
  // Tested before the stream counts, so an unsupported method is reported by name as unsupported
  // and not as a damaged archive.
  if (!is_supported_method(spec.method_id)) {
    throw DecodeError(ErrorKind::unsupported,
                      "unsupported compression method " + method_name(spec.method_id));
  }
  const std::size_t wanted_inputs = spec.method_id == method::bcj2 ? 4 : 1;
  // Both the streams handed over and the counts declared in the archive must fit. This also
  // guarantees that inputs[0] below exists and isn't null.
  if (inputs.size() != wanted_inputs || spec.num_in_streams != wanted_inputs ||
      spec.num_out_streams != 1 ||
      std::any_of(inputs.begin(), inputs.end(), [](const auto& in) { return in == nullptr; })) {
    throw DecodeError(ErrorKind::damaged,
                      "wrong number of streams for method " + method_name(spec.method_id));
  }
  // BCJ2 has to leave here, since make_single_input has no branch for it.
  if (spec.method_id == method::bcj2) return make_bcj2_decoder(std::move(inputs), unpack_size);
  return make_single_input(spec, std::move(inputs[0]), unpack_size, context);
}

std::uint64_t decoder_memory(const CoderSpec& spec) {
  // A flat 256 KiB (262144 bytes) that every estimate includes.
  constexpr std::uint64_t k_buffers = std::uint64_t{1} << 18;
  try {
    // The size declared in the properties is capped at max_lzma_window() before the fixed parts
    // are added. For LZMA these are 1536 << 12 = 6291456 bytes and k_buffers.
    if (spec.method_id == method::lzma) {
      return std::min<std::uint64_t>(lzma_dictionary_size(spec.properties), max_lzma_window()) +
             (std::uint64_t{0x300 * 2} << 12) + k_buffers;
    }
    if (spec.method_id == method::lzma2) {
      return std::min<std::uint64_t>(lzma2_dictionary_size(spec.properties), max_lzma_window()) +
             k_buffers;
    }
    if (spec.method_id == k_ppmd) {
      return std::min<std::uint64_t>(ppmd_model_size(spec.properties), max_lzma_window()) +
             k_buffers;
    }
  } catch (const DecodeError&) {
    // Properties that can't be read don't make the estimate throw; only the flat share is counted
    // for them.
    return k_buffers;
  }
  if (spec.method_id == k_bzip2) return bzip2_decoder_memory() + k_buffers;
  // BCJ2 counts one share for each of its four inputs, 1 MiB in all. Every other method,
  // unsupported ones included, counts one.
  return spec.method_id == method::bcj2 ? 4 * k_buffers : k_buffers;
}

}  // namespace jev::archive
