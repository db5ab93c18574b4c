// Forward and backward section readers over in-memory packages.
#include <gtest/gtest.h>

#include "package/section_reader.h"
#include "unit/package/package_fixture.h"

namespace jev::package {
namespace {

using namespace testing;

constexpr const char* k_path = "C:\\Run\\setup.exe";

// Every chunk size from 1 byte up puts each marker across a chunk border somewhere, and
// the content of every section across several borders.
TEST(SectionReaders, FindEverySectionWhateverTheChunkBorders) {
  // The payload holds the bytes 0 to 89, so zero and one bytes, which also frame the markers,
  // occur inside the content and must not be taken for a border.
  const std::string payload = counting_bytes(90);
  const std::string config = "7z" + counting_bytes(70);
  MemoryEnv env;
  env.files.put(k_path, make_package(fake_image(13), "jev-1", payload, config));
  // The loop goes on to 160 so that chunks shorter and longer than either section's content are
  // tried; the payload has 90 bytes and the configuration 72.
  for (std::int64_t chunk = 1; chunk <= 160; ++chunk) {
    SCOPED_TRACE("chunk size " + std::to_string(chunk));
    ScanOptions options{chunk};
    EXPECT_EQ(read_package_tag(env.io, k_path, options), "jev-1");
    // With no counter for temporary names the section comes back in memory, in content;
    // TempFileGetsExactlyTheContent covers the other way.
    ForwardRead forward = read_section_forward(env.io, k_path, k_payload_start, k_payload_end,
                                               nullptr, nullptr, options);
    EXPECT_TRUE(forward.complete);
    EXPECT_EQ(text(forward.content), payload);
    EXPECT_EQ(text(read_section_backward(env.io, k_path, k_config_end, k_config_start, options)),
              config);
  }
}

// Any one marker of a package section, wherever the chunk borders fall, makes the file a
// package; the image's own zero-terminated copies of the markers never do.
TEST(SectionReaders, PackageSectionsAreTellableFromABareProgram) {
  // fake_image puts a zero byte after each marker text, while a framed marker is followed by the
  // byte 1. That one byte is all that separates bare.exe from a package here.
  const std::string image = fake_image(13);
  const std::string payload_start = std::string(k_payload_start) + '\x01';
  const std::string config_end = std::string(k_config_end) + '\x01';
  MemoryEnv env;
  env.files.put("C:\\bare.exe", image);
  // This one breaks off inside the payload, so a start marker without its end has to be enough.
  env.files.put("C:\\cut.exe", image + '\0' + payload_start + "7z half");
  // Here only the end marker of the configuration is left, with no start marker before it, so the
  // search cannot depend on finding a pair.
  env.files.put("C:\\tail.exe", image + "lost front" + config_end);
  for (std::int64_t chunk = 1; chunk <= 80; ++chunk) {
    SCOPED_TRACE("chunk size " + std::to_string(chunk));
    const ScanOptions options{chunk};
    EXPECT_FALSE(carries_package_sections(env.io, "C:\\bare.exe", options));
    EXPECT_TRUE(carries_package_sections(env.io, "C:\\cut.exe", options));
    EXPECT_TRUE(carries_package_sections(env.io, "C:\\tail.exe", options));
  }
  EXPECT_FALSE(carries_package_sections(env.io, "C:\\missing.exe"));
}

// Checks the offsets against the file's own bytes: cutting the file at content_at for content_size
// bytes must give back exactly what was framed.
TEST(SectionReaders, LocateGivesMarkerAndContentOffsets) {
  const std::string image = fake_image(7);
  MemoryEnv env;
  const std::string file = make_package(image, "jev-1", "payload", "configuration");
  env.files.put(k_path, file);
  // A chunk of 3 bytes spreads the sections over many reads, while 1 << 20 takes in the whole file
  // at once; the offsets count from the start of the file in both cases.
  for (std::int64_t chunk : {3, 1 << 20}) {
    ScanOptions options{chunk};
    auto tag = locate_section_forward(env.io, k_path, k_tag_start, k_tag_end, options);
    ASSERT_TRUE(tag);
    // A section begins with a zero byte, and marker_at points behind it at the marker text itself,
    // hence the 1 added to the image size.
    EXPECT_EQ(tag->marker_at, static_cast<std::int64_t>(image.size()) + 1);
    EXPECT_EQ(file.substr(tag->content_at, tag->content_size), "jev-1");
    auto payload = locate_section_forward(env.io, k_path, k_payload_start, k_payload_end, options);
    ASSERT_TRUE(payload);
    EXPECT_EQ(file.substr(payload->content_at, payload->content_size), "payload");
    auto config = locate_section_backward(env.io, k_path, k_config_end, k_config_start, options);
    ASSERT_TRUE(config);
    // The backward search must report the same kind of position as the forward one: the marker
    // text, with the framing zero just before it.
    EXPECT_EQ(file[config->marker_at - 1], '\0');
    EXPECT_EQ(file.substr(config->content_at, config->content_size), "configuration");
  }
  // make_package writes no skin section, so a complete package still gives no result for a section
  // it lacks.
  EXPECT_FALSE(locate_section_forward(env.io, k_path, k_skin_start, k_skin_end, ScanOptions{}));
}

TEST(SectionReaders, DefaultChunkSizeReadsAPackage) {
  MemoryEnv env;
  env.files.put(k_path, make_package(fake_image(1000), "jev-2", "payload", "config"));
  EXPECT_EQ(read_package_tag(env.io, k_path), "jev-2");
  EXPECT_EQ(text(read_section_backward(env.io, k_path, k_config_end, k_config_start)), "config");
}

TEST(SectionReaders, MarkersInsideTheImageAloneAreNoSections) {
  MemoryEnv env;
  env.files.put(k_path, fake_image(100));
  // The image holds the tag's start text, but with a zero behind it, so the reader must pass over
  // it and report no tag.
  EXPECT_EQ(read_package_tag(env.io, k_path), "");
  EXPECT_TRUE(read_section_backward(env.io, k_path, k_config_end, k_config_start).empty());
}

TEST(SectionReaders, MissingFileOrMarkerGivesEmptyResult) {
  MemoryEnv env;
  // The start marker is properly framed and only the end is missing, so the reader does find the
  // section and then runs out of file.
  const std::string start_only =
      fake_image(5) + '\0' + std::string(k_payload_start) + '\x01' + "runs to the end of the file";
  env.files.put("C:\\start_only", start_only);
  ForwardRead open_ended =
      read_section_forward(env.io, "C:\\start_only", k_payload_start, k_payload_end, {}, nullptr);
  // Without a temporary file, content copied before the end of the file is not handed out: an
  // unfinished section gives empty content, and complete is what tells it from an empty one.
  EXPECT_FALSE(open_ended.complete);
  EXPECT_TRUE(open_ended.content.empty());
  EXPECT_FALSE(
      read_section_forward(env.io, "C:\\missing", k_tag_start, k_tag_end, {}, nullptr).complete);
  // The backward search begins with the end marker, so the start marker in this file does not help
  // it.
  EXPECT_TRUE(
      read_section_backward(env.io, "C:\\start_only", k_payload_end, k_payload_start).empty());
}

// An empty section and a missing one both give empty content; the forward reader tells them apart
// by complete, while the backward reader returns just the bytes and cannot.
TEST(SectionReaders, EmptySectionIsCompleteAndEmpty) {
  MemoryEnv env;
  env.files.put(k_path, make_package(fake_image(3), "", "", ""));
  ForwardRead tag = read_section_forward(env.io, k_path, k_tag_start, k_tag_end, {}, nullptr);
  EXPECT_TRUE(tag.complete);
  EXPECT_TRUE(tag.content.empty());
  EXPECT_TRUE(read_section_backward(env.io, k_path, k_config_end, k_config_start).empty());
}

TEST(SectionReaders, FileEndingRightAfterTheLastMarker) {
  MemoryEnv env;
  std::string package = make_package(fake_image(40), "jev-1", "p", "last");
  // Makes sure the fixture really ends with the byte that closes the last marker, since the test
  // is about having nothing behind it.
  ASSERT_EQ(package.back(), '\x01');
  env.files.put(k_path, package);
  for (std::int64_t chunk : {7, 16, 4096}) {
    EXPECT_EQ(text(read_section_backward(env.io, k_path, k_config_end, k_config_start,
                                         ScanOptions{chunk})),
              "last");
  }
}

TEST(SectionReaders, BackwardTakesTheLastSectionAndIgnoresALaterLoneStart) {
  MemoryEnv env;
  // From the end backwards the file holds a start without an end, then the section "newer", then
  // "older". The search must pair the last end marker with the start before it, not with the start
  // nearest the end of the file.
  std::string file = make_package(fake_image(5), "jev-1", "p", "older") +
                     frame_section(k_config_start, k_config_end, "newer") + '\0' +
                     std::string(k_config_start) + '\x01' + "unfinished";
  env.files.put(k_path, file);
  for (std::int64_t chunk : {5, 33, 1 << 20}) {
    EXPECT_EQ(text(read_section_backward(env.io, k_path, k_config_end, k_config_start,
                                         ScanOptions{chunk})),
              "newer");
  }
}

TEST(SectionReaders, ProgressReportsEveryChunkBeforeTheSectionEnds) {
  MemoryEnv env;
  // 1,000 bytes of image, chunks of 100: the payload ends in the 11th chunk.
  std::string file = counting_bytes(1000) + frame_section(k_payload_start, k_payload_end, "x");
  env.files.put(k_path, file);
  // The callback collects one percentage for each chunk in which the section has not yet ended.
  std::vector<int> seen;
  ForwardRead read = read_section_forward(
      env.io, k_path, k_payload_start, k_payload_end,
      [&seen](int percent) { seen.push_back(percent); }, nullptr, ScanOptions{100});
  ASSERT_TRUE(read.complete);
  const auto size = static_cast<std::int64_t>(file.size());
  std::vector<int> expected;
  for (std::int64_t at = 0; at < 1000; at += 100) {
    // A report counts the first byte of its chunk as reached: chunk 0 gives 1 * 100 / size, which
    // rounds down to 0, and the chunk at 900 gives 901 * 100 / size, still below 90.
    expected.push_back(static_cast<int>((at + 1) * 100 / size));
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(seen.front(), 0);
  // The pump runs once with each report, so the 11th chunk, which completes the section, adds
  // neither a report nor a pump call.
  EXPECT_EQ(env.pump.pumped, 10);
}

TEST(SectionReaders, TempFileGetsExactlyTheContent) {
  struct Case {
    const char* name;
    std::string content;
    std::int64_t chunk;
  };
  // The 5,000 bytes need more than 78 chunks of 64, so they reach the file in pieces; the chunk of
  // 1 << 20 holds the whole package; the empty section must still get a path and use up a number.
  for (const Case& c : {Case{"larger than a chunk", counting_bytes(5000), 64},
                        Case{"inside one chunk", "small", 1 << 20}, Case{"empty section", "", 8}}) {
    SCOPED_TRACE(c.name);
    MemoryEnv env;
    env.files.put(k_path, make_package(fake_image(20), "jev-1", c.content, "cfg"));
    std::uint32_t counter = 0;
    ForwardRead read = read_section_forward(env.io, k_path, k_payload_start, k_payload_end, nullptr,
                                            &counter, ScanOptions{c.chunk});
    EXPECT_TRUE(read.complete);
    // With a counter the bytes go to the temporary file and content stays empty, so a large
    // payload need not be held in memory.
    EXPECT_TRUE(read.content.empty());
    // The counter starts at 0, which gives the number 1000 here, and stands at 1 afterwards so
    // that the next name differs.
    EXPECT_EQ(read.temp_path, "C:\\Temp\\1000.tmp.7zjev");
    EXPECT_EQ(env.files.get(read.temp_path), c.content);
    EXPECT_EQ(counter, 1u);
  }
}

TEST(SectionReaders, TempFileWithoutEndMarkerKeepsWhatWasCopied) {
  MemoryEnv env;
  env.files.put(k_path, fake_image(5) + '\0' + std::string(k_payload_start) + '\x01' + "partial");
  std::uint32_t counter = 0;
  ForwardRead read = read_section_forward(env.io, k_path, k_payload_start, k_payload_end, nullptr,
                                          &counter, ScanOptions{4});
  EXPECT_FALSE(read.complete);
  // The path is reported even for an unfinished copy, so the caller can still find the file and
  // remove it.
  EXPECT_FALSE(read.temp_path.empty());
  // All but the bytes that could still have begun an end marker.
  std::string kept = env.files.get(read.temp_path);
  // Searching for kept from position 0 only asks whether "partial" begins with it. How much is
  // held back depends on the end marker and the chunks, so no exact length is expected.
  EXPECT_EQ(std::string("partial").rfind(kept, 0), 0u);
}

TEST(SectionReaders, ZeroSizeIsRetriedThenGivenUp) {
  MemoryEnv env;
  env.files.put(k_path, make_package(fake_image(5), "jev-1", "p", "c"));
  // The first three opens of the file show it as empty, and each costs one sleep before the next
  // try; the fourth sees the real size.
  env.files.empty_opens[k_path] = 3;
  EXPECT_EQ(read_package_tag(env.io, k_path), "jev-1");
  EXPECT_EQ(env.system.sleeps, 3);

  env.files.put("C:\\empty", "");
  // The count carries over from the first half of the test, so it is set back before the file that
  // stays empty uses up all its retries.
  env.system.sleeps = 0;
  EXPECT_EQ(read_package_tag(env.io, "C:\\empty"), "");
  EXPECT_EQ(env.system.sleeps, k_zero_size_retries);
}

TEST(SectionReaders, OpenForReadingShared) {
  MemoryEnv env;
  env.files.put(k_path, make_package(fake_image(5), "jev-1", "p", "c"));
  read_package_tag(env.io, k_path);
  read_section_backward(env.io, k_path, k_config_end, k_config_start);
  // The file system records the access and share mode of each open. Sharing for reading and
  // writing keeps the readers from failing while another program has the file open for writing.
  for (auto [access, share] : env.files.opens) {
    EXPECT_EQ(access, platform::Access::read);
    EXPECT_EQ(share, platform::Share::read_write);
  }
}

}  // namespace
}  // namespace jev::package
