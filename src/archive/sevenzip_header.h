// The parsed 7z header: packed streams, folders (coders, bind pairs, unpack sizes), the
// substreams that hold file data, and the file list. The read_* functions are named after the
// format's records; each throws DecodeError(damaged) on malformed input, and checks every count
// against the bytes left, the counts before it and fixed caps, and charges it to the cursor's
// memory budget, before it allocates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/coder.h"
#include "archive/header_cursor.h"

namespace jev::archive {

// Property ids of the header records.
namespace property {
inline constexpr std::uint8_t k_end = 0x00;
inline constexpr std::uint8_t k_header = 0x01;
inline constexpr std::uint8_t k_archive_properties = 0x02;
inline constexpr std::uint8_t k_additional_streams_info = 0x03;
inline constexpr std::uint8_t k_main_streams_info = 0x04;
inline constexpr std::uint8_t k_files_info = 0x05;
inline constexpr std::uint8_t k_pack_info = 0x06;
inline constexpr std::uint8_t k_unpack_info = 0x07;
inline constexpr std::uint8_t k_substreams_info = 0x08;
inline constexpr std::uint8_t k_size = 0x09;
inline constexpr std::uint8_t k_crc = 0x0A;
inline constexpr std::uint8_t k_folder = 0x0B;
inline constexpr std::uint8_t k_coders_unpack_size = 0x0C;
inline constexpr std::uint8_t k_num_unpack_stream = 0x0D;
inline constexpr std::uint8_t k_empty_stream = 0x0E;
inline constexpr std::uint8_t k_empty_file = 0x0F;
inline constexpr std::uint8_t k_anti = 0x10;
inline constexpr std::uint8_t k_name = 0x11;
inline constexpr std::uint8_t k_ctime = 0x12;
inline constexpr std::uint8_t k_atime = 0x13;
inline constexpr std::uint8_t k_mtime = 0x14;
inline constexpr std::uint8_t k_win_attributes = 0x15;
inline constexpr std::uint8_t k_comment = 0x16;
inline constexpr std::uint8_t k_encoded_header = 0x17;
inline constexpr std::uint8_t k_start_pos = 0x18;
inline constexpr std::uint8_t k_dummy = 0x19;
}  // namespace property

// Caps on counts that no sane archive reaches.
inline constexpr std::uint32_t k_max_coders_per_folder = 32;
inline constexpr std::uint32_t k_max_streams_per_folder = 64;
inline constexpr std::uint64_t k_max_files = 1u << 21;

struct BindPair {
  std::uint32_t in_index = 0;   // packed-side stream of a coder (folder-wide numbering)
  std::uint32_t out_index = 0;  // unpacked-side stream that feeds it
};

struct Folder {
  std::vector<CoderSpec> coders;
  std::vector<BindPair> bind_pairs;
  std::vector<std::uint32_t> packed_streams;  // in-stream indices fed by packed streams, in order
  std::vector<std::uint64_t> unpack_sizes;    // one per out stream
  std::optional<std::uint32_t> crc;           // of the folder's final output
  std::uint32_t main_out_stream = 0;          // the out stream no bind pair consumes
  std::uint32_t first_pack_stream = 0;        // index into StreamsInfo::pack_sizes
  std::uint64_t num_substreams = 1;

  std::uint32_t total_in_streams() const;
  std::uint64_t unpack_size() const { return unpack_sizes.at(main_out_stream); }
};

struct StreamsInfo {
  std::uint64_t pack_pos = 0;  // first packed stream, relative to the end of the start header
  std::vector<std::uint64_t> pack_sizes;
  std::vector<Folder> folders;
  // Substreams of all folders in order: their sizes and CRCs.
  std::vector<std::uint64_t> substream_sizes;
  std::vector<std::optional<std::uint32_t>> substream_crcs;
};

struct FileEntry {
  std::u16string name;  // as stored, separators unchanged
  bool has_stream = false;
  bool is_directory = false;
  bool is_anti = false;
  std::uint64_t size = 0;
  std::optional<std::uint32_t> crc;
  std::optional<std::uint32_t> attributes;
  std::optional<std::uint64_t> ctime, atime, mtime;  // FILETIME
  std::uint32_t folder = 0;                          // valid when has_stream
  std::uint64_t offset_in_folder = 0;
};

struct ArchiveDatabase {
  StreamsInfo streams;
  std::vector<FileEntry> files;
};

// Records of a streams info block (plain header or encoded-header info).
void read_PackInfo(HeaderCursor& cursor, StreamsInfo& info);
void read_UnPackInfo(HeaderCursor& cursor, StreamsInfo& info);
Folder read_Folder(HeaderCursor& cursor);
void read_SubStreamsInfo(HeaderCursor& cursor, StreamsInfo& info);
// From after the kMainStreamsInfo/kEncodedHeader id to its kEnd.
StreamsInfo read_StreamsInfo(HeaderCursor& cursor);
void read_FilesInfo(HeaderCursor& cursor, ArchiveDatabase& db);
// From after the kHeader id to its kEnd; links files to folders.
ArchiveDatabase read_Header(HeaderCursor& cursor);

// Ensures substreams match folders and files match substreams; fills folder/offset of files.
void link_files_to_folders(ArchiveDatabase& db);

}  // namespace jev::archive
