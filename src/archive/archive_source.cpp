// File and volume-series byte sources behind the archive reader.
#include "archive/archive_source.h"

#include <algorithm>
#include <cstring>

namespace jev::archive {
namespace {

// Serves reads at arbitrary offsets from memory or from files joined end to end. For a path, the
// series of volume names is worked out first, then each file is opened and given the running sum
// of the earlier sizes as its start. A read looks up the volume that holds its offset and
// continues into the next ones until the count is met. A single file takes the same route as a
// series of one.
struct Volume {
  std::unique_ptr<platform::File> file;
  std::uint64_t start = 0;  // offset of its first byte in the joined range
  std::uint64_t size = 0;
};

class VolumeSource : public ArchiveSource {
 public:
  explicit VolumeSource(std::vector<Volume> volumes) : volumes_(std::move(volumes)) {
    for (const Volume& v : volumes_) total_ += v.size;
  }
  std::uint64_t size() const override { return total_; }

  bool read_at(std::uint64_t offset, void* out, std::size_t count) override {
    // Comparing with `total_ - offset` avoids overflow in `offset + count`. A read of zero bytes
    // at the very end succeeds.
    if (offset > total_ || count > total_ - offset) return false;
    auto* dest = static_cast<std::uint8_t*>(out);
    while (count > 0) {
      const Volume& v = volume_at(offset);
      const std::uint64_t inside = offset - v.start;
      // A part stops at the end of its volume. With volumes of 100 and 50 bytes, 30 bytes at
      // offset 90 become 10 from the first and 20 from the start of the second.
      const std::size_t part =
          static_cast<std::size_t>(std::min<std::uint64_t>(count, v.size - inside));
      if (!read_exact(*v.file, inside, dest, part)) return false;
      dest += part;
      offset += part;
      count -= part;
    }
    return true;
  }

 private:
  const Volume& volume_at(std::uint64_t offset) const {
    // Finds the first volume whose end lies beyond `offset`. An empty volume ends where it starts
    // and is passed over, so a part is never zero bytes long and the loop in `read_at` always
    // advances.
    auto it =
        std::upper_bound(volumes_.begin(), volumes_.end(), offset,
                         [](std::uint64_t o, const Volume& v) { return o < v.start + v.size; });
    return it == volumes_.end() ? volumes_.back() : *it;
  }

  static bool read_exact(platform::File& file, std::uint64_t offset, std::uint8_t* out,
                         std::size_t count) {
    if (!file.seek(static_cast<std::int64_t>(offset), platform::SeekFrom::begin)) return false;
    while (count > 0) {
      // A file may return fewer bytes than asked, so reading goes on until the count is met; zero
      // or a negative result ends it as a failure.
      const std::int64_t got = file.read(out, count);
      if (got <= 0) return false;
      out += got;
      count -= static_cast<std::size_t>(got);
    }
    return true;
  }

  std::vector<Volume> volumes_;
  std::uint64_t total_ = 0;
};

// Length of the digit run that ends `path` after a dot; 0 when it does not end that way.
std::size_t volume_digits(const std::string& path) {
  std::size_t digits = 0;
  while (digits < path.size() && path[path.size() - 1 - digits] >= '0' &&
         path[path.size() - 1 - digits] <= '9') {
    ++digits;
  }
  // The test for a path made of digits alone comes before the dot lookup, whose index would
  // otherwise wrap. "a.001" gives 3, "a.01" gives 0.
  if (digits < 3 || digits == path.size() || path[path.size() - 1 - digits] != '.') return 0;
  return digits;
}

// Pads to `digits` but never cuts: with 3 digits, 7 becomes "007" and 1000 stays "1000". `stem`
// still ends in the dot.
std::string volume_name(const std::string& stem, std::size_t digits, std::uint32_t number) {
  std::string text = std::to_string(number);
  if (text.size() < digits) text.insert(0, digits - text.size(), '0');
  return stem + text;
}

}  // namespace

bool MemorySource::read_at(std::uint64_t offset, void* out, std::size_t count) {
  if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
  // `data()` of an empty vector may be null, which `memcpy` does not accept even for zero bytes.
  if (count > 0) std::memcpy(out, bytes_.data() + offset, count);
  return true;
}

// The number in `path` only sets the width: "a.003" leads to a series that starts at "a.001".
std::vector<std::string> volume_series(platform::FileSystem& files, const std::string& path) {
  const std::size_t digits = volume_digits(path);
  if (digits == 0) return {path};
  const std::string stem = path.substr(0, path.size() - digits);
  if (!files.exists(volume_name(stem, digits, 1))) return {path};
  std::vector<std::string> series;
  // Volume numbers are capped far above any real series so a loop always ends.
  for (std::uint32_t n = 1; n < 100000; ++n) {
    std::string name = volume_name(stem, digits, n);
    if (!files.exists(name)) break;
    series.push_back(std::move(name));
  }
  return series;
}

std::unique_ptr<ArchiveSource> open_file_source(platform::FileSystem& files,
                                                const std::string& path) {
  std::vector<Volume> volumes;
  std::uint64_t start = 0;
  for (const std::string& name : volume_series(files, path)) {
    Volume v;
    v.file = files.open(name, platform::Access::read, platform::Share::read,
                        platform::Disposition::open_existing);
    // One volume that fails to open or report its size fails the whole source; those already
    // opened are released with `volumes`.
    if (!v.file) return nullptr;
    const std::int64_t size = v.file->size();
    if (size < 0) return nullptr;
    v.start = start;
    v.size = static_cast<std::uint64_t>(size);
    start += v.size;
    volumes.push_back(std::move(v));
  }
  return std::make_unique<VolumeSource>(std::move(volumes));
}

}  // namespace jev::archive
