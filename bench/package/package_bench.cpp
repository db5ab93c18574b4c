// Section readers over a multi-GB sparse package: time and peak resident memory of each scan.
// The payload section is a hole of the requested size whose end marker straddles a 15 MiB
// chunk border, so the forward scan also shows that such a marker is found.
//
//   bench_package [GIB]      (default 4)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "package/markers.h"
#include "package/section_reader.h"
#include "package/section_writer.h"
#include "platform/fake/fake_platform.h"

namespace {

using namespace jev::package;

constexpr std::int64_t k_mib = 1 << 20;

long peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

void put(std::ofstream& out, std::string_view bytes) {
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Image (1 MiB with the marker texts zero-terminated in it), tag, payload hole, configuration.
std::int64_t write_package(const std::filesystem::path& path, std::int64_t payload_size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string image(k_mib, 'i');
  image.replace(1000, k_tag_start.size() + 1, std::string(k_tag_start) + '\0');
  put(out, image);
  put(out, frame_section(k_tag_start, k_tag_end, "jev-1"));
  put(out, std::string(1, '\0') + std::string(k_payload_start) + '\x01');
  // Content runs so that the end marker begins 5 bytes before a chunk border.
  std::int64_t content_at = out.tellp();
  std::int64_t border = (content_at + payload_size) / k_reader_chunk_size * k_reader_chunk_size;
  out.seekp(border - 5);
  put(out, std::string(k_payload_end) + '\x01');
  put(out, frame_section(k_config_start, k_config_end, "configuration archive"));
  return border - 5 - content_at;
}

void measure(const char* name, const std::function<std::string()>& step) {
  auto start = std::chrono::steady_clock::now();
  std::string result = step();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-34s %8.2f s   peak RSS %5ld MiB   %s\n", name, seconds, peak_rss_mib(),
              result.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t gib = argc > 1 ? std::atoll(argv[1]) : 4;
  jev::platform::fake::FakePlatform fake;
  const std::string path = "C:\\big\\setup.exe";
  fake.files.make_directories("C:\\big");
  const std::int64_t payload = write_package(fake.host_path(path), gib << 30);
  jev::platform::Platform platform = fake.platform();
  const Io io = io_of(platform);
  std::printf("sparse package: %lld GiB payload (%lld bytes), chunk %lld MiB\n",
              static_cast<long long>(gib), static_cast<long long>(payload),
              static_cast<long long>(k_reader_chunk_size / k_mib));
  std::printf("%-34s %8s     peak RSS %5ld MiB\n", "start", "", peak_rss_mib());
  measure("read_package_tag", [&] { return read_package_tag(io, path); });
  measure("read_section_backward (config)", [&] {
    return std::to_string(read_section_backward(io, path, k_config_end, k_config_start).size()) +
           " bytes";
  });
  measure("copy_image_before_tag",
          [&] { return std::to_string(copy_image_before_tag(io, path).size()) + " bytes"; });
  measure("forward scan of the payload", [&] {
    std::int64_t seen = 0;
    int last_percent = -1;
    auto sink = [&seen](const std::uint8_t*, std::size_t n) {
      seen += static_cast<std::int64_t>(n);
      return true;
    };
    ScanOutcome outcome = scan_section_forward(
        io, path, k_payload_start, k_payload_end, ScanOptions{k_reader_chunk_size},
        [&](int p) { last_percent = p; }, sink);
    return std::string(outcome == ScanOutcome::complete ? "complete, " : "INCOMPLETE, ") +
           std::to_string(seen) + " bytes, last progress " + std::to_string(last_percent) + "%" +
           (seen == payload ? "" : "  WRONG SIZE");
  });
  return 0;
}
