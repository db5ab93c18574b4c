// Streams info records of the 7z header: packed streams, folders with their coders and bind
// pairs, unpack sizes and CRCs, and the substreams that cut folder output into files.
#include <algorithm>

#include "archive/sevenzip_header.h"

namespace jev::archive {
namespace {

// Skips the body of a record this reader does not use: its size, then its bytes.
void skip_record(HeaderCursor& cursor) {
  cursor.skip(cursor.read_number());
}

void expect_id(HeaderCursor& cursor, std::uint8_t id) {
  if (cursor.read_number() != id) throw_damaged("unexpected record in streams info");
}

// CRC list of `count` items: a defined vector, then one UINT32 per defined item.
std::vector<std::optional<std::uint32_t>> read_digests(HeaderCursor& cursor, std::uint64_t count) {
  const std::vector<bool> defined = cursor.read_defined_vector(count);
  std::vector<std::optional<std::uint32_t>> digests(defined.size());
  for (std::size_t i = 0; i < defined.size(); ++i) {
    if (defined[i]) digests[i] = cursor.read_uint32();
  }
  return digests;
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
    spec.num_in_streams =
        static_cast<std::uint32_t>(cursor.read_number_max(k_max_streams_per_folder));
    spec.num_out_streams =
        static_cast<std::uint32_t>(cursor.read_number_max(k_max_streams_per_folder));
  }
  if (flags & 0x20) {
    const std::uint64_t size = cursor.read_number_max(cursor.remaining());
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
  const std::uint64_t count = cursor.read_number_max(cursor.remaining());
  bool have_sizes = count == 0;
  for (std::uint64_t id = cursor.read_number(); id != property::k_end; id = cursor.read_number()) {
    if (id == property::k_size) {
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
  const std::uint64_t num_coders = cursor.read_number_max(k_max_coders_per_folder);
  if (num_coders == 0) throw_damaged("folder without coders");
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

void read_UnPackInfo(HeaderCursor& cursor, StreamsInfo& info) {
  expect_id(cursor, property::k_folder);
  const std::uint64_t num_folders = cursor.read_number_max(cursor.remaining());
  if (cursor.read_byte() != 0) throw_damaged("external folders");
  std::uint32_t pack_index = 0;
  for (std::uint64_t i = 0; i < num_folders; ++i) {
    info.folders.push_back(read_Folder(cursor));
    info.folders.back().first_pack_stream = pack_index;
    pack_index += static_cast<std::uint32_t>(info.folders.back().packed_streams.size());
  }
  expect_id(cursor, property::k_coders_unpack_size);
  for (Folder& folder : info.folders) {
    std::uint32_t total_out = 0;
    for (const CoderSpec& coder : folder.coders) total_out += coder.num_out_streams;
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

}  // namespace

void read_SubStreamsInfo(HeaderCursor& cursor, StreamsInfo& info) {
  std::uint64_t id = cursor.read_number();
  std::uint64_t total = 0;
  if (id == property::k_num_unpack_stream) {
    for (Folder& folder : info.folders) {
      folder.num_substreams = cursor.read_number_max(k_max_files);
      total += folder.num_substreams;
      if (total > k_max_files) throw_damaged("too many substreams");
    }
    id = cursor.read_number();
  }
  for (const Folder& folder : info.folders) {
    read_substream_sizes(cursor, folder, id == property::k_size, info.substream_sizes);
  }
  if (id == property::k_size) id = cursor.read_number();
  // CRCs are stored only for substreams whose CRC the folder does not already give.
  std::uint64_t unknown = 0;
  for (const Folder& folder : info.folders) {
    if (!(folder.num_substreams == 1 && folder.crc)) unknown += folder.num_substreams;
  }
  std::vector<std::optional<std::uint32_t>> digests(static_cast<std::size_t>(unknown));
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
    for (std::uint64_t j = 0; j < folder.num_substreams; ++j) {
      info.substream_crcs.push_back(digests[next++]);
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
