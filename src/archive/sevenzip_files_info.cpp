// The header record and its files info: names, empty streams and files, anti items, times and
// attributes; then each file with data is tied to its folder and substream.
#include <algorithm>

#include "archive/sevenzip_header.h"

namespace jev::archive {
namespace {

// Parses the header record into an ArchiveDatabase: streams first, then the file list, then the
// link between the two. File entries are created up front, and each property record, read through
// a cursor of its own, fills in part of them. The empty-stream, empty-file and anti bits are
// gathered in FileFlags and applied after the last property. Linking comes last because it needs
// both the final has_stream flags and the substream list.
struct FileFlags {
  std::vector<bool> empty_stream, empty_file, anti;
  std::size_t num_empty = 0;
};

// kName: external byte, then one zero-terminated UTF-16LE name per file.
void read_names(HeaderCursor& cursor, std::vector<FileEntry>& files) {
  if (cursor.read_byte() != 0) throw_damaged("external names");
  // Even an empty name takes two bytes for its terminator, so a record with 10 bytes left can name
  // at most 5 files.
  if (files.size() > cursor.remaining() / 2) {
    throw_damaged("header declares " + counted(files.size(), "files") +
                  " but its names record holds only " + counted(cursor.remaining(), "bytes"));
  }
  for (FileEntry& file : files) {
    // The zero-length span only marks where the name starts; the loop then measures it, and its
    // last read consumes the terminator. The loop has no other exit, so it relies on read_span to
    // stop at the end of the record.
    const std::uint8_t* start = cursor.read_span(0);
    std::size_t length = 0;
    for (const std::uint8_t* p = cursor.read_span(2); p[0] != 0 || p[1] != 0;
         p = cursor.read_span(2)) {
      ++length;
    }
    // Short names live inside the entry; longer ones take a heap block of their own.
    if (length >= sizeof(std::u16string) / sizeof(char16_t)) {
      cursor.charge(1, 2 * (length + 1) + 32, "bytes of names");
    }
    file.name.resize(length);
    for (std::size_t i = 0; i < length; ++i) {
      file.name[i] = static_cast<char16_t>(start[2 * i] | start[2 * i + 1] << 8);
    }
  }
}

// Refuses a record whose defined items need more bytes than it holds.
void check_values(const HeaderCursor& cursor, const std::vector<bool>& defined,
                  std::size_t value_size, const char* what) {
  const auto stored = static_cast<std::uint64_t>(std::count(defined.begin(), defined.end(), true));
  // Dividing avoids a product that could overflow. With 20 bytes left and 8-byte values, 20 / 8 =
  // 2, so 3 defined items are refused.
  if (stored > cursor.remaining() / value_size) {
    throw_count_exceeds(stored, what, cursor.remaining());
  }
}

// kCTime/kATime/kMTime: defined vector, external byte, one FILETIME per defined file.
void read_times(HeaderCursor& cursor, std::vector<FileEntry>& files,
                std::optional<std::uint64_t> FileEntry::*field) {
  const std::vector<bool> defined = cursor.read_defined_vector(files.size(), "times");
  if (cursor.read_byte() != 0) throw_damaged("external times");
  check_values(cursor, defined, 8, "times");
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Undefined files store no value, so nothing is read for them and the field stays empty.
    if (defined[i]) files[i].*field = cursor.read_uint64();
  }
}

void read_attributes(HeaderCursor& cursor, std::vector<FileEntry>& files) {
  const std::vector<bool> defined = cursor.read_defined_vector(files.size(), "attributes");
  if (cursor.read_byte() != 0) throw_damaged("external attributes");
  check_values(cursor, defined, 4, "attributes");
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (defined[i]) files[i].attributes = cursor.read_uint32();
  }
}

const char* property_name(std::uint64_t type) {
  switch (type) {
    case property::k_empty_stream:
      return "empty-stream";
    case property::k_empty_file:
      return "empty-file";
    case property::k_anti:
      return "anti-item";
    case property::k_name:
      return "names";
    case property::k_ctime:
    case property::k_atime:
    case property::k_mtime:
      return "times";
    case property::k_win_attributes:
      return "attributes";
    default:
      return "file property";
  }
}

// The caller's cursor is already past this record, so a case may leave bytes of the body unread
// or, as the default does, read none.
void read_file_property(std::uint64_t type, HeaderCursor& body, std::vector<FileEntry>& files,
                        FileFlags& flags) {
  switch (type) {
    case property::k_empty_stream:
      flags.empty_stream = body.read_bits(files.size());
      flags.num_empty = static_cast<std::size_t>(
          std::count(flags.empty_stream.begin(), flags.empty_stream.end(), true));
      break;
    case property::k_empty_file:
      // One bit per empty entry, not per file: num_empty is 0 until the empty-stream record is
      // read, so that record has to come first.
      flags.empty_file = body.read_bits(flags.num_empty);
      break;
    case property::k_anti:
      flags.anti = body.read_bits(flags.num_empty);
      break;
    case property::k_name:
      read_names(body, files);
      break;
    case property::k_ctime:
      read_times(body, files, &FileEntry::ctime);
      break;
    case property::k_atime:
      read_times(body, files, &FileEntry::atime);
      break;
    case property::k_mtime:
      read_times(body, files, &FileEntry::mtime);
      break;
    case property::k_win_attributes:
      read_attributes(body, files);
      break;
    default:  // kStartPos, kDummy, kComment and unknown ones carry nothing we need
      break;
  }
}

// Here empty_index counts only the files without a stream. With empty_stream 0101 and empty_file
// 01, file 1 uses bit 0 and becomes a directory, while file 3 uses bit 1 and becomes an empty
// file.
void apply_flags(const FileFlags& flags, std::vector<FileEntry>& files) {
  std::size_t empty_index = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    FileEntry& file = files[i];
    file.has_stream = flags.empty_stream.empty() || !flags.empty_stream[i];
    if (file.has_stream) continue;
    // A missing vector reads as all zeros, so an entry without a stream defaults to a directory
    // that is not an anti item.
    const bool empty_file = empty_index < flags.empty_file.size() && flags.empty_file[empty_index];
    file.is_anti = empty_index < flags.anti.size() && flags.anti[empty_index];
    file.is_directory = !empty_file;
    ++empty_index;
  }
}

void skip_archive_properties(HeaderCursor& cursor) {
  for (std::uint64_t type = cursor.read_number(); type != property::k_end;
       type = cursor.read_number()) {
    cursor.read_record(cursor.read_number(), "archive property");
  }
}

}  // namespace

void read_FilesInfo(HeaderCursor& cursor, ArchiveDatabase& db) {
  const std::uint64_t count = cursor.read_number();
  if (count > k_max_files) throw_over_cap("header", count, "files", k_max_files);
  // Files beyond the substreams have no data, and the empty-stream vector gives each a bit.
  const std::uint64_t with_data = db.streams.substream_sizes.size();
  // With 100 bytes left the empty-stream vector can hold at most 800 bits, so 900 files are
  // refused unless there are at least 900 substreams.
  if (count > with_data && count > 8 * static_cast<std::uint64_t>(cursor.remaining())) {
    throw_count_exceeds(count, "files", cursor.remaining());
  }
  cursor.charge(count, sizeof(FileEntry), "files");
  // Sized before the property loop, because the property readers take their item count from
  // files.size().
  db.files.resize(static_cast<std::size_t>(count));
  FileFlags flags;
  for (std::uint64_t type = cursor.read_number(); type != property::k_end;
       type = cursor.read_number()) {
    HeaderCursor body = cursor.read_record(cursor.read_number(), property_name(type));
    read_file_property(type, body, db.files, flags);
  }
  apply_flags(flags, db.files);
}

void link_files_to_folders(ArchiveDatabase& db) {
  const StreamsInfo& streams = db.streams;
  std::size_t folder = 0, substream = 0;
  std::uint64_t in_folder = 0, offset = 0;
  for (FileEntry& file : db.files) {
    if (!file.has_stream) continue;
    // A loop rather than a single step, so that folders without substreams are passed over: with
    // counts 2, 0, 1 the third file with data moves from folder 0 straight to folder 2, at offset
    // 0.
    while (folder < streams.folders.size() && in_folder >= streams.folders[folder].num_substreams) {
      ++folder;
      in_folder = 0;
      offset = 0;
    }
    if (folder >= streams.folders.size() || substream >= streams.substream_sizes.size()) {
      throw_damaged("more files than data streams");
    }
    file.folder = static_cast<std::uint32_t>(folder);
    file.offset_in_folder = offset;
    file.size = streams.substream_sizes[substream];
    file.crc = streams.substream_crcs[substream];
    offset += file.size;
    ++substream;
    ++in_folder;
  }
  if (substream != streams.substream_sizes.size()) throw_damaged("data streams without files");
}

// Each record is optional but their order is fixed: id holds the next unhandled record, and one
// that is repeated or out of place falls through to the k_end check.
ArchiveDatabase read_Header(HeaderCursor& cursor) {
  ArchiveDatabase db;
  std::uint64_t id = cursor.read_number();
  if (id == property::k_archive_properties) {
    skip_archive_properties(cursor);
    id = cursor.read_number();
  }
  if (id == property::k_additional_streams_info) {
    read_StreamsInfo(cursor);  // not used by current tools; parsed only to skip it
    id = cursor.read_number();
  }
  if (id == property::k_main_streams_info) {
    db.streams = read_StreamsInfo(cursor);
    id = cursor.read_number();
  }
  if (id == property::k_files_info) {
    read_FilesInfo(cursor, db);
    id = cursor.read_number();
  }
  if (id != property::k_end) throw_damaged("unexpected record in header");
  link_files_to_folders(db);
  return db;
}

}  // namespace jev::archive
