// Decoding speed of our LZMA and LZMA2 decoders next to liblzma on the same streams: a mixed
// corpus (text, x86-like code, incompressible data) compressed once by liblzma at preset 6.
// Reported as output bytes per second.
#include <benchmark/benchmark.h>
#include <lzma.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "archive/coder.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// The fixed seed gives the same corpus on every run. Sections are drawn by count, six text to
// three code-like to one random on average, not by bytes: a code-like section is 300 * 5 = 1500
// bytes, a random one 1000.
bytes make_corpus(std::size_t size) {
  static const char* const words[] = {"install ", "archive ", "window ", "the ",
                                      "setup ",   "\r\n",     "value=",  "C:\\Program Files\\",
                                      "0x1F, ",   "return "};
  std::mt19937 rng(42);
  bytes out;
  out.reserve(size);
  while (out.size() < size) {
    const std::uint32_t kind = rng() % 10;
    if (kind < 6) {  // text with repeats
      for (int i = 0; i < 200; ++i) {
        const char* w = words[rng() % 10];
        out.insert(out.end(), w, w + std::strlen(w));
      }
    } else if (kind < 9) {  // code-like: opcodes and small displacements
      for (int i = 0; i < 300; ++i) {
        out.push_back(static_cast<std::uint8_t>(rng() % 3 == 0 ? 0xE8 : 0x8B));
        // Displacements stay below 0x4000 and are stored little-endian, so their two high bytes
        // are zero: 0x1234 becomes 34 12 00 00.
        const std::uint32_t d = rng() % 0x4000;
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(d >> (8 * k)));
      }
    } else {  // incompressible
      for (int i = 0; i < 1000; ++i) out.push_back(static_cast<std::uint8_t>(rng()));
    }
  }
  // The last section can run past the requested size; the cut makes the length exact.
  out.resize(size);
  return out;
}

struct corpus {
  bytes plain;
  bytes lzma;
  bytes lzma_props;
  bytes lzma2;
  // Raw streams carry no header, so run_liblzma has to decode with the very options used for
  // encoding.
  lzma_options_lzma options{};
};

// Compresses in a single call. `filters` must end with the LZMA_VLI_UNKNOWN entry, and an empty
// result means failure.
bytes encode(const bytes& in, lzma_filter* filters) {
  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&strm, filters) != LZMA_OK) return {};
  // One call has to take the whole stream, because anything but LZMA_STREAM_END counts as failure;
  // 48 MiB of input gets 72 MiB plus 4096 bytes of room.
  bytes out(in.size() + in.size() / 2 + 4096);
  strm.next_in = in.data();
  strm.avail_in = in.size();
  strm.next_out = out.data();
  strm.avail_out = out.size();
  if (lzma_code(&strm, LZMA_FINISH) != LZMA_STREAM_END) return {};
  out.resize(strm.total_out);
  lzma_end(&strm);
  return out;
}

// Built on the first call and shared by all four benchmarks. The callers fetch it before their
// timed loops, so generating and compressing it is not measured.
const corpus& get_corpus() {
  static const corpus c = [] {
    corpus r;
    r.plain = make_corpus(std::size_t{48} << 20);
    lzma_lzma_preset(&r.options, 6);
    // Replaces the preset's dictionary size with 16 MiB. The property byte in ours_lzma2 must be
    // changed along with it.
    r.options.dict_size = 1u << 24;
    lzma_filter lzma1[2] = {{LZMA_FILTER_LZMA1EXT, &r.options}, {LZMA_VLI_UNKNOWN, nullptr}};
    r.lzma = encode(r.plain, lzma1);
    lzma_filter lzma2[2] = {{LZMA_FILTER_LZMA2, &r.options}, {LZMA_VLI_UNKNOWN, nullptr}};
    r.lzma2 = encode(r.plain, lzma2);
    const std::uint32_t d = r.options.dict_size;
    // The classic five-byte LZMA header properties: (pb * 5 + lp) * 9 + lc = (2 * 5 + 0) * 9 + 3 =
    // 0x5D, then the dictionary size little-endian, here 00 00 00 01.
    r.lzma_props = {0x5D, static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d >> 8),
                    static_cast<std::uint8_t>(d >> 16), static_cast<std::uint8_t>(d >> 24)};
    return r;
  }();
  return c;
}

class memory_stream : public jev::archive::InStream {
 public:
  // Keeps a reference, so the data must outlive the stream.
  explicit memory_stream(const bytes& data) : data_(data) {}
  std::size_t read(std::uint8_t* out, std::size_t count) override {
    // At the end of the data this gives 0, which callers take as the end of the stream.
    const std::size_t n = std::min(count, data_.size() - pos_);
    std::memcpy(out, data_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const bytes& data_;
  std::size_t pos_ = 0;
};

void run_ours(benchmark::State& state, const std::vector<std::uint8_t>& method, const bytes& props,
              const bytes& packed) {
  const corpus& c = get_corpus();
  bytes out(1 << 20);
  for (auto _ : state) {
    // Decoders are used up by one pass, so each iteration builds a new one and its set-up is part
    // of the measured time.
    jev::archive::CoderSpec spec{method, props};
    std::vector<std::unique_ptr<jev::archive::InStream>> inputs;
    inputs.push_back(std::make_unique<memory_stream>(packed));
    auto decoder = jev::archive::make_decoder(spec, std::move(inputs), c.plain.size(), {});
    std::size_t total = 0;
    while (std::size_t got = decoder->read(out.data(), out.size())) total += got;
    if (total != c.plain.size()) state.SkipWithError("wrong size");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.plain.size()));
}

void run_liblzma(benchmark::State& state, lzma_vli filter_id, const bytes& packed) {
  const corpus& c = get_corpus();
  bytes out(1 << 20);
  for (auto _ : state) {
    // A copy, because the corpus is const and the size is written into the options below.
    lzma_options_lzma opt = c.options;
    lzma_filter filters[2] = {{filter_id, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
    // The raw LZMA stream was encoded without an end marker, so the decoder must be told where the
    // output stops.
    if (filter_id == LZMA_FILTER_LZMA1EXT) lzma_set_ext_size(opt, c.plain.size());
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&strm, filters) != LZMA_OK) state.SkipWithError("liblzma set-up");
    strm.next_in = packed.data();
    strm.avail_in = packed.size();
    std::size_t total = 0;
    for (;;) {
      strm.next_out = out.data();
      strm.avail_out = out.size();
      const lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
      // Added before the result is tested, since the call that ends the stream can still deliver
      // bytes.
      total += out.size() - strm.avail_out;
      if (ret != LZMA_OK) break;
    }
    lzma_end(&strm);
    if (total != c.plain.size()) state.SkipWithError("wrong size");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.plain.size()));
}

void ours_lzma(benchmark::State& s) {
  run_ours(s, jev::archive::method::lzma, get_corpus().lzma_props, get_corpus().lzma);
}
void ours_lzma2(benchmark::State& s) {
  // The LZMA2 property byte encodes the size as (2 | (24 & 1)) << (24 / 2 + 11) = 2 << 23 = 2^24.
  run_ours(s, jev::archive::method::lzma2, {24}, get_corpus().lzma2);  // 16 MiB dictionary
}
void liblzma_lzma(benchmark::State& s) {
  run_liblzma(s, LZMA_FILTER_LZMA1EXT, get_corpus().lzma);
}
void liblzma_lzma2(benchmark::State& s) {
  run_liblzma(s, LZMA_FILTER_LZMA2, get_corpus().lzma2);
}

BENCHMARK(ours_lzma)->Unit(benchmark::kMillisecond);
BENCHMARK(liblzma_lzma)->Unit(benchmark::kMillisecond);
BENCHMARK(ours_lzma2)->Unit(benchmark::kMillisecond);
BENCHMARK(liblzma_lzma2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
