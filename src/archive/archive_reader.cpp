// Locating, reading and decoding the header of a 7z archive.
#include "archive/archive_reader.h"

#include <algorithm>

#include "archive/folder_decoder.h"
#include "common/crc32.h"

namespace jev::archive {
namespace {

// Nested encoded headers are allowed a few levels; real archives use one.
constexpr int k_max_header_levels = 4;

// Turns the packed sizes into start offsets, a running sum from `pack_pos`, and rejects a stream
// that would pass `room`. With room 100, `pack_pos` 10 and sizes 40 and 50 the offsets are 10 and
// 50; one more stream of size 1 would throw, since no room is left.
std::vector<std::uint64_t> pack_offsets_of(const StreamsInfo& info, std::uint64_t room) {
  std::vector<std::uint64_t> offsets;
  std::uint64_t pos = info.pack_pos;
  if (pos > room) throw_damaged("packed streams outside the archive");
  for (std::uint64_t size : info.pack_sizes) {
    // `pos` never exceeds `room`, so the subtraction cannot wrap; testing `pos + size > room`
    // instead could overflow on a huge declared size.
    if (size > room - pos) throw_damaged("packed streams outside the archive");
    offsets.push_back(pos);
    pos += size;
  }
  return offsets;
}

// Output of a folder, read in steps so that memory follows the bytes the folder really yields
// rather than the size it declares.
std::vector<std::uint8_t> read_folder_output(InStream& stream, std::uint64_t size) {
  constexpr std::size_t k_step = 1u << 20;
  std::vector<std::uint8_t> bytes;
  while (bytes.size() < size) {
    // The first step is at most 1 MiB, later ones at most as much as has already arrived, so the
    // buffer at most doubles. A 5 MiB output is read in steps of 1, 1, 2 and 1 MiB.
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(size - bytes.size(), std::max(k_step, bytes.size())));
    const std::size_t at = bytes.size();
    bytes.resize(at + want);
    read_exact(stream, bytes.data() + at, want);
  }
  return bytes;
}

// Decodes the header that an encoded-header record describes: folder 0 of its streams info.
// Its declared size is charged to the budget before anything is decoded.
std::vector<std::uint8_t> decode_header(Archive& archive, const StreamsInfo& info,
                                        std::uint64_t room, const DecodeContext& context,
                                        HeaderBudget& budget) {
  if (info.folders.empty()) throw_damaged("encoded header without folder");
  const Folder& folder = info.folders[0];
  budget.charge_header(folder.unpack_size(), "encoded header");
  const std::vector<std::uint64_t> offsets = pack_offsets_of(info, room);
  std::vector<std::uint8_t> bytes;
  try {
    auto stream = open_folder(*archive.source, archive.data_offset(), info, offsets, 0, context);
    bytes = read_folder_output(*stream, folder.unpack_size());
  } catch (const DecodeError& e) {
    // A wrong password still yields bytes, only meaningless ones, which a later coder may reject
    // as damaged. For an encrypted folder that kind is therefore reported as a password problem;
    // other kinds, such as I/O errors, keep their own.
    if (folder_is_encrypted(folder) && e.kind() == ErrorKind::damaged) {
      throw DecodeError(ErrorKind::wrong_password, "header does not decrypt: wrong password?");
    }
    throw DecodeError(e.kind(), std::string("encoded header: ") + e.what());
  }
  // The CRC is optional. Without one, wrong bytes show up only when the caller parses them.
  if (folder.crc && common::crc32(bytes.data(), bytes.size()) != *folder.crc) {
    if (folder_is_encrypted(folder)) {
      throw DecodeError(ErrorKind::wrong_password, "header does not decrypt: wrong password?");
    }
    throw_damaged("header CRC mismatch");
  }
  return bytes;
}

// Each pass either parses a plain header and returns, or replaces `header` with the decoded
// content of an encoded one and tries again. With the limit of 4, a plain header may sit inside at
// most three encoded ones. The one budget is charged across all levels, so nesting does not renew
// it.
void read_database(Archive& archive, std::vector<std::uint8_t> header, const DecodeContext& context,
                   HeaderBudget& budget) {
  const std::uint64_t room = archive.start.next_header_offset;  // packed data ends at the header
  for (int level = 0; level < k_max_header_levels; ++level) {
    // The cursor reads from the buffer of `header`, so it is made anew in each pass and not used
    // after `header` is replaced below.
    HeaderCursor cursor(header.data(), header.size(), &budget);
    const std::uint64_t id = cursor.read_number();
    if (id == property::k_header) {
      archive.db = read_Header(cursor);
      archive.pack_offsets = pack_offsets_of(archive.db.streams, room);
      return;
    }
    if (id != property::k_encoded_header) throw_damaged("unknown header type");
    const StreamsInfo info = read_StreamsInfo(cursor);
    header = decode_header(archive, info, room, context, budget);
  }
  throw_damaged("encoded headers nested too deep");
}

// Checks run from cheap to costly: the declared size is charged to the budget before the buffer is
// allocated, and the CRC is compared before anything is parsed.
void read_next_header(Archive& archive, const DecodeContext& context) {
  const StartHeader& start = archive.start;
  // The database stays empty and the open still succeeds.
  if (start.next_header_size == 0) return;  // an archive without entries
  HeaderBudget budget(header_budget_for(archive.source->size()));
  budget.charge_header(start.next_header_size, "header");
  std::vector<std::uint8_t> header(static_cast<std::size_t>(start.next_header_size));
  if (!archive.source->read_at(archive.data_offset() + start.next_header_offset, header.data(),
                               header.size())) {
    throw DecodeError(ErrorKind::io_error, "reading the archive header failed");
  }
  if (common::crc32(header.data(), header.size()) != start.next_header_crc) {
    throw_damaged("header CRC mismatch");
  }
  read_database(archive, std::move(header), context, budget);
}

}  // namespace

// The archive is built aside and moved into the result only after the header has been read, so
// each error return leaves `result.archive` null and destroys the source along with the half-built
// archive.
OpenResult open_archive(std::unique_ptr<ArchiveSource> source, const DecodeContext& context) {
  OpenResult result;
  auto archive = std::make_unique<Archive>();
  archive->source = std::move(source);
  try {
    const auto start = find_start_header(*archive->source);
    if (!start) {
      result.error = ErrorKind::not_archive;
      result.message = "no 7z archive found";
      return result;
    }
    archive->start = *start;
    read_next_header(*archive, context);
  } catch (const DecodeError& e) {
    result.error = e.kind();
    result.message = e.what();
    return result;
  } catch (const std::bad_alloc&) {
    // Sizes declared in the header drive the allocations, so running out of memory here is
    // reported as damage.
    result.error = ErrorKind::damaged;
    result.message = "header needs more memory than available";
    return result;
  }
  result.archive = std::move(archive);
  return result;
}

OpenResult open_archive(platform::FileSystem& files, const std::string& path,
                        const DecodeContext& context) {
  // A null source has to be handled here because the other overload dereferences it unchecked.
  auto source = open_file_source(files, path);
  if (!source) {
    OpenResult result;
    result.error = ErrorKind::io_error;
    result.message = "cannot open the archive file";
    return result;
  }
  return open_archive(std::move(source), context);
}

}  // namespace jev::archive
