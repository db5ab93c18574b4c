// Streams info records of the 7z header: packed streams, folders with their coders and bind
// pairs, unpack sizes and CRCs, and the substreams that cut folder output into files. Every
// count is checked against the bytes left and against the counts read before it, and charged
// to the header's budget, before anything is allocated for it.
#include <algorithm>

#include "archive/sevenzip_header.h"

namespace jev::archive {
namespace {

// What one heap block costs besides its contents (allocator header and rounding), for charges.
constexpr std::uint64_t k_block = 32;

// Skips the body of a record this reader does not use: its size, then its bytes.
void skip_record(HeaderCursor& cursor) {
  cursor.read_record(cursor.read_number(), "unknown");
}

void expect_id(HeaderCursor& cursor, std::uint8_t id) {
  if (cursor.read_number() != id) throw_damaged("unexpected record in streams info");
}

// CRC list of `count` items: a defined vector, then one UINT32 per defined item.
std::vector<std::optional<std::uint32_t>> read_digests(HeaderCursor& cursor, std::uint64_t count) {
  const std::vector<bool> defined = cursor.read_defined_vector(count, "CRCs");
  const auto stored = static_cast<std::uint64_t>(std::count(defined.begin(), defined.end(), true));
  if (stored > cursor.remaining() / 4) throw_count_exceeds(stored, "CRCs", cursor.remaining());
  cursor.charge(count, sizeof(std::optional<std::uint32_t>), "CRCs");
  std::vector<std::optional<std::uint32_t>> digests(defined.size());
  for (std::size_t i = 0; i < defined.size(); ++i) {
    if (defined[i]) digests[i] = cursor.read_uint32();
  }
  return digests;
}

std::uint32_t read_stream_count(HeaderCursor& cursor, const char* what) {
  const std::uint64_t count = cursor.read_number();
  if (count > k_max_streams_per_folder) {
    throw_over_cap("coder", count, what, k_max_streams_per_folder);
  }
  return static_cast<std::uint32_t>(count);
}

CoderSpec read_coder(HeaderCursor& cursor) {
  // Flags byte: bits 0-3 id size, bit 4 complex coder, bit 5 properties follow,
  // bit 7 alternative methods (never written by current tools).
  const std::uint8_t flags = cursor.read_byte();
  if ((flags & 0xC0) != 0) throw DecodeError(ErrorKind::unsupported, "alternative coder methods");
  CoderSpec spec;
  const std::size_t id_size = flags & 0x0F;
  const std::uint8_t* id = cursor.read_span(id_size);
  spec.method_id.assign(id, id + id_size);
  if (flags & 0x10) {
    spec.num_in_streams = read_stream_count(cursor, "input streams");
    spec.num_out_streams = read_stream_count(cursor, "output streams");
  }
  if (flags & 0x20) {
    const std::uint64_t size = cursor.read_count("bytes of coder properties");
    cursor.charge(1, size + k_block, "bytes of coder properties");
    const std::uint8_t* props = cursor.read_span(size);
    spec.properties.assign(props, props + size);
  }
  return spec;
}

void read_bind_pairs(HeaderCursor& cursor, Folder& folder, std::uint32_t total_in,
                     std::uint32_t total_out) {
  std::vector<bool> in_bound(total_in), out_bound(total_out);
  for (std::uint32_t i = 0; i + 1 < total_out; ++i) {
    BindPair pair;
    pair.in_index = static_cast<std::uint32_t>(cursor.read_number_max(total_in - 1));
    pair.out_index = static_cast<std::uint32_t>(cursor.read_number_max(total_out - 1));
    if (in_bound[pair.in_index] || out_bound[pair.out_index]) throw_damaged("bind pair reused");
    in_bound[pair.in_index] = out_bound[pair.out_index] = true;
    folder.bind_pairs.push_back(pair);
  }
  folder.main_out_stream = static_cast<std::uint32_t>(
      std::find(out_bound.begin(), out_bound.end(), false) - out_bound.begin());
  const std::uint32_t num_packed = total_in - (total_out - 1);
  if (num_packed == 1) {
    const auto free_in = std::find(in_bound.begin(), in_bound.end(), false);
    if (free_in == in_bound.end()) throw_damaged("folder without packed stream");
    folder.packed_streams.push_back(static_cast<std::uint32_t>(free_in - in_bound.begin()));
    return;
  }
  for (std::uint32_t i = 0; i < num_packed; ++i) {
    const auto index = static_cast<std::uint32_t>(cursor.read_number_max(total_in - 1));
    if (in_bound[index]) throw_damaged("packed stream bound twice");
    in_bound[index] = true;
    folder.packed_streams.push_back(index);
  }
}

}  // namespace

std::uint32_t Folder::total_in_streams() const {
  std::uint32_t total = 0;
  for (const CoderSpec& coder : coders) total += coder.num_in_streams;
  return total;
}

void read_PackInfo(HeaderCursor& cursor, StreamsInfo& info) {
  info.pack_pos = cursor.read_number();
  // Each size takes at least a byte; the reader keeps a size and an offset per stream.
  const std::uint64_t count = cursor.read_count("packed streams");
  cursor.charge(count, 2 * sizeof(std::uint64_t), "packed streams");
  bool have_sizes = count == 0;
  for (std::uint64_t id = cursor.read_number(); id != property::k_end; id = cursor.read_number()) {
    if (id == property::k_size) {
      if (!info.pack_sizes.empty()) throw_damaged("packed sizes given twice");
      info.pack_sizes.reserve(static_cast<std::size_t>(count));
      for (std::uint64_t i = 0; i < count; ++i) info.pack_sizes.push_back(cursor.read_number());
      have_sizes = true;
    } else if (id == property::k_crc) {
      read_digests(cursor, count);
    } else {
      skip_record(cursor);
    }
  }
  if (!have_sizes) throw_damaged("packed sizes missing");
}

Folder read_Folder(HeaderCursor& cursor) {
  Folder folder;
  const std::uint64_t num_coders = cursor.read_number();
  if (num_coders == 0) throw_damaged("folder without coders");
  if (num_coders > k_max_coders_per_folder) {
    throw_over_cap("folder", num_coders, "coders", k_max_coders_per_folder);
  }
  std::uint32_t total_in = 0, total_out = 0;
  for (std::uint64_t i = 0; i < num_coders; ++i) {
    folder.coders.push_back(read_coder(cursor));
    total_in += folder.coders.back().num_in_streams;
    total_out += folder.coders.back().num_out_streams;
  }
  if (total_out == 0 || total_in > k_max_streams_per_folder ||
      total_out > k_max_streams_per_folder || total_in < total_out) {
    throw_damaged("folder stream counts out of range");
  }
  read_bind_pairs(cursor, folder, total_in, total_out);
  return folder;
}

namespace {

// Memory of one parsed folder beyond the Folder itself: its coders with their ids and
// properties, and the bind pair, packed stream and unpack size lists.
std::uint64_t folder_heap(const Folder& folder) {
  std::uint64_t bytes = 4 * k_block + folder.bind_pairs.size() * sizeof(BindPair) +
                        folder.packed_streams.size() * sizeof(std::uint32_t);
  for (const CoderSpec& coder : folder.coders) {
    bytes += sizeof(CoderSpec) + k_block + coder.num_out_streams * sizeof(std::uint64_t);
  }
  return bytes;
}

}  // namespace

void read_UnPackInfo(HeaderCursor& cursor, StreamsInfo& info) {
  expect_id(cursor, property::k_folder);
  // A folder takes at least three bytes (coder count, coder flags, one unpack size) and at
  // least one packed stream.
  const std::uint64_t num_folders = cursor.read_count("folders", 3);
  if (num_folders > info.pack_sizes.size()) {
    throw_damaged("header declares " + counted(num_folders, "folders") + " but only " +
                  counted(info.pack_sizes.size(), "packed streams"));
  }
  cursor.charge(num_folders, sizeof(Folder), "folders");
  if (cursor.read_byte() != 0) throw_damaged("external folders");
  info.folders.reserve(static_cast<std::size_t>(num_folders));
  std::uint64_t pack_index = 0;
  for (std::uint64_t i = 0; i < num_folders; ++i) {
    info.folders.push_back(read_Folder(cursor));
    Folder& folder = info.folders.back();
    cursor.charge(1, folder_heap(folder), "folders");
    folder.first_pack_stream = static_cast<std::uint32_t>(pack_index);
    pack_index += folder.packed_streams.size();
    if (pack_index > info.pack_sizes.size()) {
      throw_damaged("folders use more packed streams than the header declares");
    }
  }
  expect_id(cursor, property::k_coders_unpack_size);
  for (Folder& folder : info.folders) {
    std::uint32_t total_out = 0;
    for (const CoderSpec& coder : folder.coders) total_out += coder.num_out_streams;
    folder.unpack_sizes.reserve(total_out);
    for (std::uint32_t i = 0; i < total_out; ++i)
      folder.unpack_sizes.push_back(cursor.read_number());
  }
  for (std::uint64_t id = cursor.read_number(); id != property::k_end; id = cursor.read_number()) {
    if (id == property::k_crc) {
      const auto digests = read_digests(cursor, info.folders.size());
      for (std::size_t i = 0; i < digests.size(); ++i) info.folders[i].crc = digests[i];
    } else {
      skip_record(cursor);
    }
  }
}

namespace {

// Sizes of one folder's substreams: all but the last are stored, the last is the rest.
void read_substream_sizes(HeaderCursor& cursor, const Folder& folder, bool stored,
                          std::vector<std::uint64_t>& sizes) {
  if (folder.num_substreams == 0) return;
  if (folder.num_substreams > 1 && !stored) throw_damaged("substream sizes missing");
  const std::uint64_t total = folder.unpack_size();
  std::uint64_t sum = 0;
  for (std::uint64_t j = 0; j + 1 < folder.num_substreams; ++j) {
    const std::uint64_t size = cursor.read_number();
    if (size > total - sum) throw_damaged("substreams larger than their folder");
    sum += size;
    sizes.push_back(size);
  }
  sizes.push_back(total - sum);
}

// kNumUnpackStream: a substream count per folder. All but the last substream of a folder have
// a stored size of at least a byte, so the counts are checked against the bytes left.
std::uint64_t read_substream_counts(HeaderCursor& cursor, StreamsInfo& info) {
  std::uint64_t total = 0, stored = 0;
  for (Folder& folder : info.folders) {
    folder.num_substreams = cursor.read_number();
    if (folder.num_substreams > k_max_files - total) {
      const std::uint64_t declared =
          folder.num_substreams > UINT64_MAX - total ? UINT64_MAX : total + folder.num_substreams;
      throw_over_cap("header", declared, "substreams", k_max_files);
    }
    total += folder.num_substreams;
    if (folder.num_substreams > 1) stored += folder.num_substreams - 1;
  }
  if (stored > cursor.remaining()) throw_count_exceeds(total, "substreams", cursor.remaining());
  return total;
}

}  // namespace

void read_SubStreamsInfo(HeaderCursor& cursor, StreamsInfo& info) {
  std::uint64_t id = cursor.read_number();
  std::uint64_t total = info.folders.size();
  if (id == property::k_num_unpack_stream) {
    total = read_substream_counts(cursor, info);
    id = cursor.read_number();
  }
  // A size and a CRC per substream.
  cursor.charge(total, sizeof(std::uint64_t) + sizeof(std::optional<std::uint32_t>), "substreams");
  info.substream_sizes.reserve(static_cast<std::size_t>(total));
  info.substream_crcs.reserve(static_cast<std::size_t>(total));
  for (const Folder& folder : info.folders) {
    read_substream_sizes(cursor, folder, id == property::k_size, info.substream_sizes);
  }
  if (id == property::k_size) id = cursor.read_number();
  // CRCs are stored only for substreams whose CRC the folder does not already give.
  std::uint64_t unknown = 0;
  for (const Folder& folder : info.folders) {
    if (!(folder.num_substreams == 1 && folder.crc)) unknown += folder.num_substreams;
  }
  std::vector<std::optional<std::uint32_t>> digests;
  for (; id != property::k_end; id = cursor.read_number()) {
    if (id == property::k_crc) {
      digests = read_digests(cursor, unknown);
    } else {
      skip_record(cursor);
    }
  }
  std::size_t next = 0;
  for (const Folder& folder : info.folders) {
    if (folder.num_substreams == 1 && folder.crc) {
      info.substream_crcs.push_back(folder.crc);
      continue;
    }
    for (std::uint64_t j = 0; j < folder.num_substreams; ++j, ++next) {
      info.substream_crcs.push_back(next < digests.size() ? digests[next] : std::nullopt);
    }
  }
}

StreamsInfo read_StreamsInfo(HeaderCursor& cursor) {
  StreamsInfo info;
  std::uint64_t id = cursor.read_number();
  if (id == property::k_pack_info) {
    read_PackInfo(cursor, info);
    id = cursor.read_number();
  }
  if (id == property::k_unpack_info) {
    read_UnPackInfo(cursor, info);
    id = cursor.read_number();
  }
  if (id == property::k_substreams_info) {
    read_SubStreamsInfo(cursor, info);
    id = cursor.read_number();
  } else {
    cursor.charge(info.folders.size(), sizeof(std::uint64_t) + sizeof(std::optional<std::uint32_t>),
                  "substreams");
    for (const Folder& folder : info.folders) {
      info.substream_sizes.push_back(folder.unpack_size());
      info.substream_crcs.push_back(folder.crc);
    }
  }
  if (id != property::k_end) throw_damaged("unexpected record in streams info");
  std::uint64_t packed = 0;
  for (const Folder& folder : info.folders) packed += folder.packed_streams.size();
  if (packed != info.pack_sizes.size()) throw_damaged("packed stream count mismatch");
  return info;
}

}  // namespace jev::archive
