// The PPMd decoder on the raw streams of archives that 7zz wrote: every model order and memory
// size gives back the input (small memory sizes restart the model many times), properties that
// would take too much memory are refused before anything is allocated, the model's memory is
// charged to the decoding budget, and damaged streams fail with DecodeError.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "archive/archive_reader.h"
#include "archive/coder.h"
#include "archive/lzma_decoder.h"
#include "archive/parallel_decoder.h"
#include "unit/archive/archive_test_support.h"

namespace jev::archive::test {
namespace {

using bytes = std::vector<std::uint8_t>;

const bytes k_ppmd{0x03, 0x04, 0x01};  // the method id

// Serves its bytes in pieces of at most `piece` bytes per read.
class piece_stream : public InStream {
 public:
  piece_stream(bytes data, std::size_t piece) : data_(std::move(data)), piece_(piece) {}
  std::size_t read(std::uint8_t* out, std::size_t count) override {
    const std::size_t n = std::min({count, piece_, data_.size() - pos_});
    if (n > 0) std::memcpy(out, data_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  bytes data_;
  std::size_t piece_;
  std::size_t pos_ = 0;
};

struct raw_stream {
  bytes props;
  bytes packed;
  std::uint64_t unpack_size = 0;
};

bytes props_of(unsigned order, std::uint32_t memory) {
  return {static_cast<std::uint8_t>(order), static_cast<std::uint8_t>(memory),
          static_cast<std::uint8_t>(memory >> 8), static_cast<std::uint8_t>(memory >> 16),
          static_cast<std::uint8_t>(memory >> 24)};
}

std::unique_ptr<InStream> ppmd_decoder(const bytes& props, bytes packed, std::uint64_t size,
                                       std::size_t piece = SIZE_MAX) {
  CoderSpec spec{k_ppmd, props, 1, 1};
  std::vector<std::unique_ptr<InStream>> inputs;
  inputs.push_back(std::make_unique<piece_stream>(std::move(packed), piece));
  return make_decoder(spec, std::move(inputs), size, {});
}

bytes read_all(InStream& stream, std::size_t chunk) {
  bytes out;
  bytes buffer(chunk);
  while (const std::size_t got = stream.read(buffer.data(), buffer.size())) {
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }
  return out;
}

// Text, then random bytes, then more text: the model meets both kinds of statistics.
std::string mixed_input(std::size_t size, std::uint32_t seed) {
  return text_bytes(size / 2, seed) + random_bytes(size / 4, seed + 1) +
         text_bytes(size - size / 2 - size / 4, seed + 2);
}

class PpmdDecoder : public ArchiveTest {
 protected:
  // The one folder of an archive that 7zz made of `input` with `switches`.
  raw_stream stream_from_7zz(const std::string& input, const std::string& switches) {
    const fs::path source = work_ / "src";
    fs::remove_all(source);
    write_host_file(source / "input.bin", input);
    fs::remove(work_ / "raw.7z");
    const fs::path archive = make_archive(source, "raw.7z", switches + " -mhc=off");
    OpenResult opened = open_archive(*files_, windows_path(archive), DecodeContext{});
    raw_stream raw;
    if (!opened.archive) {
      ADD_FAILURE() << opened.message;
      return raw;
    }
    const Archive& a = *opened.archive;
    const Folder& folder = a.db.streams.folders.at(0);
    EXPECT_EQ(folder.coders.at(0).method_id, k_ppmd);
    raw.props = folder.coders.at(0).properties;
    raw.unpack_size = folder.unpack_size();
    raw.packed.resize(a.db.streams.pack_sizes.at(0));
    EXPECT_TRUE(a.source->read_at(a.data_offset() + a.pack_offsets.at(0), raw.packed.data(),
                                  raw.packed.size()));
    return raw;
  }
};

TEST_F(PpmdDecoder, DecodesWhat7zzWroteForEveryOrderAndMemorySize) {
  if (!have_tool()) return;
  const std::string input = mixed_input(400000, 11);
  const bytes want(input.begin(), input.end());
  struct Case {
    unsigned order;
    const char* memory;          // 7zz's mem= value; 64 KiB is the smallest it writes
    std::uint32_t memory_bytes;  // the most that the stream's properties may say
  };
  const Case cases[] = {
      {2, "64k", 1u << 16},     {3, "1m", 1u << 20},     {4, "64k", 1u << 16},
      {6, "16m", 1u << 24},     {8, "100k", 100u << 10}, {12, "64k", 1u << 16},
      {13, "300k", 300u << 10}, {16, "64k", 1u << 16},   {24, "2m", 2u << 20},
      {31, "64k", 1u << 16},    {32, "64k", 1u << 16},   {32, "256m", 256u << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("o=" + std::to_string(c.order) + " mem=" + c.memory);
    const raw_stream raw =
        stream_from_7zz(input, "-m0=PPMd:o=" + std::to_string(c.order) + ":mem=" + c.memory);
    // 7zz lowers the memory size to what the input can use (at least 16 times its size).
    ASSERT_EQ(raw.props.size(), 5u);
    EXPECT_EQ(raw.props[0], c.order);
    const std::uint32_t memory = raw.props[1] | (raw.props[2] << 8) | (raw.props[3] << 16) |
                                 (std::uint32_t{raw.props[4]} << 24);
    EXPECT_LE(memory, c.memory_bytes);
    if (c.memory_bytes <= (1u << 20)) {
      EXPECT_EQ(memory, c.memory_bytes);
    }
    EXPECT_EQ(raw.unpack_size, want.size());
    // Whole reads over whole input, and small reads over input that arrives in odd pieces.
    auto whole = ppmd_decoder(raw.props, raw.packed, raw.unpack_size);
    EXPECT_TRUE(read_all(*whole, 1 << 20) == want);
    auto pieces = ppmd_decoder(raw.props, raw.packed, raw.unpack_size, 301);
    EXPECT_TRUE(read_all(*pieces, 997) == want);
  }
}

TEST_F(PpmdDecoder, RefusesHostilePropertiesBeforeAllocating) {
  const std::uint64_t limit = max_lzma_window();
  struct Case {
    const char* name;
    bytes props;
    ErrorKind kind;
  };
  const Case cases[] = {
      {"four bytes", {6, 0, 0, 0}, ErrorKind::damaged},
      {"no bytes", {}, ErrorKind::damaged},
      {"order 0", props_of(0, 1u << 20), ErrorKind::unsupported},
      {"order 1", props_of(1, 1u << 20), ErrorKind::unsupported},
      {"order 65", props_of(65, 1u << 20), ErrorKind::unsupported},
      {"order 255", props_of(255, 1u << 20), ErrorKind::unsupported},
      {"no memory", props_of(6, 0), ErrorKind::unsupported},
      {"2 KiB - 1", props_of(6, 2047), ErrorKind::unsupported},
      {"window limit + 1", props_of(6, static_cast<std::uint32_t>(limit + 1)),
       ErrorKind::unsupported},
      {"4 GiB - 1", props_of(6, 0xFFFFFFFFu), ErrorKind::unsupported},
      {"4 GiB - 37", props_of(32, 0xFFFFFFFFu - 36), ErrorKind::unsupported},
  };
  for (const Case& c : cases) {
    try {
      ppmd_decoder(c.props, bytes(64), std::uint64_t{1} << 40);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.name << ": " << e.what();
    }
  }
  try {
    ppmd_decoder(props_of(6, static_cast<std::uint32_t>(limit + 1)), bytes(64), 100);
  } catch (const DecodeError& e) {
    EXPECT_NE(std::string(e.what()).find("at most " + std::to_string(limit >> 20) + " MiB"),
              std::string::npos)
        << e.what();
  }
  // The extremes that are decoded: the smallest model, and the highest order.
  EXPECT_NO_THROW(ppmd_decoder(props_of(64, 2048), bytes(64), 0));
  EXPECT_NO_THROW(ppmd_decoder(props_of(2, 2048), bytes(64), 0));
}

TEST_F(PpmdDecoder, ModelMemoryIsChargedToTheDecodingBudget) {
  if (!have_tool()) return;
  const CoderSpec big{k_ppmd, props_of(6, 256u << 20), 1, 1};
  EXPECT_GE(decoder_memory(big), std::uint64_t{256} << 20);
  EXPECT_LT(decoder_memory(big), std::uint64_t{257} << 20);
  EXPECT_LT(decoder_memory({k_ppmd, props_of(1, 256u << 20), 1, 1}), std::uint64_t{1} << 20);
  // As many decoding threads as models of 256 MiB fit in the window budget of this build, less
  // the one window the pipeline keeps in reserve (the folder's model is set to that size here:
  // 7zz writes smaller ones for small inputs).
  const fs::path source = work_ / "src";
  write_host_file(source / "a.txt", text_bytes(5000, 1));
  const fs::path archive = make_archive(source, "big.7z", "-m0=PPMd");
  OpenResult opened = open_archive(*files_, windows_path(archive), DecodeContext{});
  ASSERT_TRUE(opened.archive) << opened.message;
  opened.archive->db.streams.folders.at(0).coders.at(0).properties = big.properties;
  const unsigned fit = static_cast<unsigned>(max_lzma_window() / decoder_memory(big));
  EXPECT_LT(fit, 32u);
  EXPECT_EQ(DecodePipeline::affordable_threads(*opened.archive, {{0, {5000}}}, 32),
            fit > 2 ? fit - 1 : 1u);
}

TEST_F(PpmdDecoder, DamagedStreamsFailWithDecodeError) {
  if (!have_tool()) return;
  const std::string input = mixed_input(60000, 5);
  const raw_stream raw = stream_from_7zz(input, "-m0=PPMd:o=8:mem=64k");
  const bytes want(input.begin(), input.end());
  const auto expect_damaged = [&](const char* what, const bytes& packed, std::uint64_t size) {
    try {
      auto decoder = ppmd_decoder(raw.props, packed, size, 777);
      read_all(*decoder, 4096);
      ADD_FAILURE() << what << ": no error";
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::damaged) << what << ": " << e.what();
    }
  };
  for (std::size_t cut : {std::size_t{0}, std::size_t{4}, std::size_t{5}, raw.packed.size() / 2,
                          raw.packed.size() - 1}) {
    expect_damaged("truncated", bytes(raw.packed.begin(), raw.packed.begin() + cut), want.size());
  }
  expect_damaged("more output than the stream holds", raw.packed, want.size() + 1000);
  bytes bad_start = raw.packed;
  bad_start[0] = 1;
  expect_damaged("first byte not zero", bad_start, want.size());
  // Flipped bits anywhere give an error or bytes of the right count (the CRC then fails), never
  // a crash or an over-read (the sanitizer builds watch that).
  for (std::size_t at = 5; at < raw.packed.size(); at += raw.packed.size() / 40 + 1) {
    bytes damaged = raw.packed;
    damaged[at] ^= 0x5A;
    try {
      auto decoder = ppmd_decoder(raw.props, damaged, want.size());
      EXPECT_EQ(read_all(*decoder, 1 << 16).size(), want.size()) << "flip at " << at;
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::damaged) << e.what();
    }
  }
  // A read after an error does not go on from the broken state.
  auto decoder =
      ppmd_decoder(raw.props, bytes(raw.packed.begin(), raw.packed.begin() + 100), want.size());
  bytes out(want.size());
  EXPECT_THROW(decoder->read(out.data(), out.size()), DecodeError);
  EXPECT_THROW(decoder->read(out.data(), out.size()), DecodeError);
}

}  // namespace
}  // namespace jev::archive::test
