// libFuzzer target of the 7z header parser: the input is taken as a next header (plain or
// encoded), sealed behind a valid start header, then opened and listed. Also tried as a whole
// file, so the signature scan and start-header checks are covered.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/archive_reader.h"
#include "common/crc32.h"

namespace {

void put_le(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void open_and_walk(std::vector<std::uint8_t> bytes) {
  using namespace jev::archive;
  const OpenResult opened = open_archive(std::make_unique<MemorySource>(std::move(bytes)), {});
  if (!opened.archive) return;
  std::uint64_t total = 0;
  for (const FileEntry& entry : opened.archive->db.files) total += entry.size + entry.name.size();
  (void)total;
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
