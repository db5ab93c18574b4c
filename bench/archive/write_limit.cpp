// The physical limit of an extraction's writing thread: every file of a corpus, held in memory,
// written into a fresh directory in the extractor's 1 MiB writes with its CRC computed on the
// way, on one thread. No decoding: what is left is what the writer of an extraction must do
// whatever the number of decoding threads (bench/run.sh compares the extractions with it).
//
//   write_limit CORPUS OUT [RUNS]   prints the best and the median of RUNS runs (default 5)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/crc32.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t k_write = std::size_t{1} << 20;  // the extractor's copy buffer

struct CorpusFile {
  fs::path relative;
  std::vector<char> data;
};

std::vector<CorpusFile> load(const fs::path& corpus, std::uint64_t& total) {
  std::vector<CorpusFile> files;
  for (const auto& item : fs::recursive_directory_iterator(corpus)) {
    if (!item.is_regular_file()) continue;
    std::ifstream in(item.path(), std::ios::binary);
    files.push_back({fs::relative(item.path(), corpus),
                     std::vector<char>(std::istreambuf_iterator<char>(in), {})});
    total += files.back().data.size();
  }
  std::sort(files.begin(), files.end(),
            [](const CorpusFile& a, const CorpusFile& b) { return a.relative < b.relative; });
  return files;
}

// Writes every file under `out` (created anew); false on a write error.
bool write_all(const std::vector<CorpusFile>& files, const fs::path& out, std::uint32_t& crcs) {
  for (const CorpusFile& file : files) {
    const fs::path target = out / file.relative;
    fs::create_directories(target.parent_path());
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    std::uint32_t crc = 0;
    for (std::size_t at = 0; at < file.data.size();) {
      const std::size_t n = std::min(k_write, file.data.size() - at);
      crc = jev::common::crc32_update(crc, file.data.data() + at, n);
      if (::write(fd, file.data.data() + at, n) != static_cast<ssize_t>(n)) {
        ::close(fd);
        return false;
      }
      at += n;
    }
    crcs ^= crc;
    if (::close(fd) != 0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: write_limit CORPUS OUT [RUNS]\n");
    return 2;
  }
  const fs::path corpus = argv[1], out = argv[2];
  const int runs = argc > 3 ? std::max(1, std::stoi(argv[3])) : 5;
  std::uint64_t total = 0;
  const std::vector<CorpusFile> files = load(corpus, total);
  std::vector<double> seconds;
  std::uint32_t crcs = 0;
  for (int run = 0; run < runs; ++run) {
    fs::remove_all(out);
    const auto start = std::chrono::steady_clock::now();
    if (!write_all(files, out, crcs)) {
      std::fprintf(stderr, "write_limit: cannot write under %s\n", out.c_str());
      return 1;
    }
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  fs::remove_all(out);
  std::sort(seconds.begin(), seconds.end());
  std::printf("%zu files, %.1f MB: best %.3f s, median %.3f s (%.0f MB/s; crc %08x)\n",
              files.size(), static_cast<double>(total) / 1e6, seconds.front(),
              seconds[seconds.size() / 2], static_cast<double>(total) / 1e6 / seconds.front(),
              static_cast<unsigned>(crcs));
  return 0;
}
