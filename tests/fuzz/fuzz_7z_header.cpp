// libFuzzer target of the 7z reader, from the header down to the decoders: the input is taken
// as a next header (plain or encoded), sealed behind a valid start header, and also as a whole
// file. Each archive that opens has its folders decoded (up to a byte cap) and is extracted
// into memory, on the calling thread alone and on two decoding threads with the same result,
// so encoded headers, coder graphs and the decoders behind them all see the fuzzed bytes.
// Folders whose decoding would be slow by design (AES key derivation over many rounds,
// dictionaries of hundreds of MiB) are skipped: they cost time, not coverage.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../unit/package/memory_platform.h"
#include "archive/archive_reader.h"
#include "archive/extractor.h"
#include "archive/folder_decoder.h"
#include "common/crc32.h"

namespace {

using namespace jev::archive;

constexpr std::uint64_t k_folder_cap = 1u << 20;   // bytes read from one folder
constexpr std::uint64_t k_output_cap = 4u << 20;   // bytes decoded or written per input
constexpr std::uint64_t k_memory_cap = 64u << 20;  // a coder's dictionary and buffers
constexpr unsigned k_max_aes_rounds_power = 12;
constexpr std::size_t k_max_extracted_files = 256;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

void put_le(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

DecodeContext fuzz_context() {
  DecodeContext context;
  context.password_given = true;
  context.password_utf16le = {'f', 0, 'u', 0, 'z', 0, 'z', 0};
  return context;
}

// True when decoding the folder stays cheap: AES with few key rounds, dictionaries and PPMd
// models that fit.
bool cheap_folder(const Folder& folder) {
  std::size_t out_index = 0;
  for (const CoderSpec& coder : folder.coders) {
    if (coder.method_id == method::aes256 && !coder.properties.empty()) {
      const unsigned power = coder.properties[0] & 0x3F;
      if (power > k_max_aes_rounds_power && power != 0x3F) return false;
    }
    const std::uint64_t size =
        out_index < folder.unpack_sizes.size() ? folder.unpack_sizes[out_index] : 0;
    if (decoder_memory(coder) > k_memory_cap && size > k_memory_cap) return false;
    // A PPMd model takes its whole memory whatever the output.
    if (coder.method_id == std::vector<std::uint8_t>{0x03, 0x04, 0x01} &&
        decoder_memory(coder) > k_memory_cap)
      return false;
    out_index += coder.num_out_streams;
  }
  return true;
}

// Reads every folder up to the caps. A folder yields exactly the size it declares: a stream that
// ends early or runs past it without an error is a fault.
void decode_folders(Archive& archive, const DecodeContext& context, std::uint64_t& budget) {
  const StreamsInfo& info = archive.db.streams;
  std::vector<std::uint8_t> buffer(64u << 10);
  for (std::size_t i = 0; i < info.folders.size() && budget > 0; ++i) {
    const Folder& folder = info.folders[i];
    if (!cheap_folder(folder)) continue;
    try {
      auto stream = open_folder(*archive.source, archive.data_offset(), info, archive.pack_offsets,
                                i, context);
      const std::uint64_t want = std::min({folder.unpack_size(), k_folder_cap, budget});
      std::uint64_t got = 0;
      while (got < want) {
        const std::size_t n = stream->read(
            buffer.data(),
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), want - got)));
        check(n > 0);
        got += n;
      }
      budget -= got;
      if (got == folder.unpack_size()) {
        std::uint8_t extra;
        check(stream->read(&extra, 1) == 0);
      }
    } catch (const DecodeError&) {
    }
  }
}

// Extracts every entry into an in-memory file system, stopping past the output cap.
ExtractResult extract_with(Archive& archive, const DecodeContext& context, unsigned threads) {
  jev::package::testing::MemoryFileSystem files;
  ExtractOptions options;
  options.destination = "C:\\out";
  options.threads = threads;
  return extract(files, archive, options, context,
                 [](const ProgressReport& report) { return report.written <= k_output_cap; });
}

// On the calling thread alone and with two decoding threads: the same result.
void extract_all(Archive& archive, const DecodeContext& context) {
  if (archive.db.files.size() > k_max_extracted_files) return;
  for (const Folder& folder : archive.db.streams.folders) {
    if (!cheap_folder(folder)) return;
  }
  const ExtractResult one = extract_with(archive, context, 1);
  check(!one.complete || one.failures.empty());
  const ExtractResult two = extract_with(archive, context, 2);
  check(two.complete == one.complete && two.stopped == one.stopped &&
        two.files_written == one.files_written && two.bytes_written == one.bytes_written &&
        two.failures.size() == one.failures.size());
  for (std::size_t i = 0; i < one.failures.size(); ++i) {
    check(two.failures[i].entry == one.failures[i].entry &&
          two.failures[i].kind == one.failures[i].kind &&
          two.failures[i].message == one.failures[i].message);
  }
}

void open_and_walk(std::vector<std::uint8_t> bytes) {
  const DecodeContext context = fuzz_context();
  OpenResult opened = open_archive(std::make_unique<MemorySource>(std::move(bytes)), context);
  if (!opened.archive) {
    check(opened.error != ErrorKind::none && !opened.message.empty());
    return;
  }
  std::uint64_t budget = k_output_cap;
  decode_folders(*opened.archive, context, budget);
  extract_all(*opened.archive, context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first 64 bytes (when there are that many) stand for packed data before the header.
  const std::size_t packed = size > 64 ? 64 : 0;
  std::vector<std::uint8_t> sealed(32);
  const std::uint8_t signature[8] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C, 0x00, 0x04};
  std::copy(signature, signature + 8, sealed.begin());
  put_le(sealed, 12, packed, 8);
  put_le(sealed, 20, size - packed, 8);
  put_le(sealed, 28, jev::common::crc32(data + packed, size - packed), 4);
  put_le(sealed, 8, jev::common::crc32(sealed.data() + 12, 20), 4);
  sealed.insert(sealed.end(), data, data + size);
  open_and_walk(std::move(sealed));
  open_and_walk(std::vector<std::uint8_t>(data, data + size));
  return 0;
}
