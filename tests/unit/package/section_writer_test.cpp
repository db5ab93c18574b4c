// Appending sections and the tag, copying the image in front of the tag, own resources.
#include <gtest/gtest.h>

#include "package/section_reader.h"
#include "package/section_writer.h"
#include "unit/package/package_fixture.h"

namespace jev::package {
namespace {

using namespace testing;

// Appends framed sections to an in-memory file and checks the exact bytes, then copies the image
// back out from in front of the tag and loads program resources. The reader functions serve as a
// cross-check, so writer and reader have to agree on the framing. Failures are injected through
// the file system's `failing_writes`, and the sleeps and pump calls they cause are counted.
constexpr const char* k_dat = "C:\\App\\uninst.dat";

TEST(SectionWriter, AppendedSectionsAreFramedAndReadBack) {
  MemoryEnv env;
  env.files.put(k_dat, "{image");
  ASSERT_TRUE(append_section(env.io, k_dat, k_uninst_dat_start, k_uninst_dat_end, "DATA"));
  ASSERT_TRUE(append_section(env.io, k_dat, k_skin_start, k_skin_end, ""));
  ASSERT_TRUE(append_tag_section(env.io, k_dat, k_tag_uninstall));
  // The bytes are spelled out instead of built with frame_section, so a change to the layout fails
  // here. The literal is split after \x01 because the D and A of "DATA" are hex digits and would
  // be read as part of the escape. The zeros are added as single characters, since a C string ends
  // at the first one.
  EXPECT_EQ(env.files.get(k_dat), std::string("{image") + '\0' +
                                      "uninst_datA\x01"
                                      "DATA" +
                                      "uninst_datB\x01" + '\0' + "skinA\x01skinB\x01" + '\0' +
                                      std::string(k_tag_start) + '\x01' + "jev-2" +
                                      std::string(k_tag_end) + '\x01');
  EXPECT_EQ(read_package_tag(env.io, k_dat), "jev-2");
  EXPECT_EQ(text(read_section_backward(env.io, k_dat, k_uninst_dat_end, k_uninst_dat_start)),
            "DATA");
  // The tag is written with exclusive data access.
  EXPECT_EQ(env.files.opens.at(2).first, platform::Access::data);
  // Index 2 relies on one open per append: 0 for the data, 1 for the skin, 2 for the tag. An extra
  // open in append_section would shift it.
  EXPECT_EQ(env.files.opens.at(2).second, platform::Share::none);
}

TEST(SectionWriter, AppendToAMissingFileFails) {
  MemoryEnv env;
  EXPECT_FALSE(append_tag_section(env.io, "C:\\none", "jev-2"));
  EXPECT_FALSE(append_section(env.io, "C:\\none", "a", "b", "c", 3));
  // A failed append must not create the file it could not find.
  EXPECT_FALSE(env.files.exists("C:\\none"));
}

TEST(SectionWriter, FailedWriteIsRetriedWithoutLeavingHalfASection) {
  MemoryEnv env;
  env.files.put(k_dat, "{image");
  env.files.failing_writes = 2;
  ASSERT_TRUE(append_section(env.io, k_dat, k_skin_start, k_skin_end, counting_bytes(100)));
  // The frame has to follow "{image" directly and occur once, so anything left by the two failed
  // tries would show up in between.
  EXPECT_EQ(env.files.get(k_dat),
            "{image" + frame_section(k_skin_start, k_skin_end, counting_bytes(100)));
  EXPECT_EQ(env.system.sleeps, 2);
  EXPECT_EQ(env.pump.pumped, 2);
}

TEST(SectionWriter, GivingUpRestoresTheFirstSize) {
  MemoryEnv env;
  env.files.put(k_dat, "{image");
  env.files.failing_writes = 1000;
  // The last argument is the number of tries: 4 tries give 3 sleeps, as there is no wait after the
  // final failure.
  EXPECT_FALSE(append_section(env.io, k_dat, k_skin_start, k_skin_end, "abc", 4));
  EXPECT_EQ(env.system.sleeps, 3);
  env.files.failing_writes = 0;
  EXPECT_TRUE(append_section(env.io, k_dat, k_skin_start, k_skin_end, "abc", 1));
  // The later append lands right behind "{image", which shows that giving up had put the old size
  // back.
  EXPECT_EQ(env.files.get(k_dat), "{image" + frame_section(k_skin_start, k_skin_end, "abc"));
}

TEST(ImageCopy, IsTheBytesInFrontOfTheTagSection) {
  const std::string image = fake_image(300);
  MemoryEnv env;
  env.files.put("C:\\setup.exe", make_package(image, "jev-1", counting_bytes(50), "cfg"));
  // Chunk sizes that put the tag marker across a border at every offset.
  for (std::int64_t chunk = 1; chunk <= 64; ++chunk) {
    // The image contains the tag marker too, zero-terminated, so the copy must run past it. It
    // also has to stop before the zero byte in front of the real marker, or it would be one byte
    // too long.
    EXPECT_EQ(text(copy_image_before_tag(env.io, "C:\\setup.exe", ScanOptions{chunk})), image)
        << "chunk size " << chunk;
  }
  EXPECT_EQ(text(copy_image_before_tag(env.io, "C:\\setup.exe")), image);
}

TEST(ImageCopy, EmptyWithoutTagOrWithoutImage) {
  MemoryEnv env;
  env.files.put("C:\\plain.exe", fake_image(10));
  env.files.put("C:\\at0.exe", std::string(k_tag_start) + "\x01jev-1" + std::string(k_tag_end) +
                                   "\x01" + counting_bytes(20));
  env.files.put("C:\\at1.exe", frame_section(k_tag_start, k_tag_end, "jev-1"));
  // In order: markers but no section, a tag marker at offset 0 with no zero byte before it, a
  // framed tag whose marker is at offset 1 and so leaves zero image bytes, and no file at all.
  for (const char* path : {"C:\\plain.exe", "C:\\at0.exe", "C:\\at1.exe", "C:\\missing.exe"}) {
    EXPECT_TRUE(copy_image_before_tag(env.io, path).empty()) << path;
  }
}

TEST(OwnResource, MissingOrEmptyIsNothing) {
  FakeSystem system;
  system.resources["KEY/250"] = {1, 2, 3};
  system.resources["UNINST_DAT/100"] = {};
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(load_program_resource(system, "KEY", 250), (Bytes{1, 2, 3}));
  // This resource exists but has no bytes, and a caller gets the same answer as for the unknown id
  // below.
  EXPECT_FALSE(load_program_resource(system, "UNINST_DAT", 100));
  EXPECT_FALSE(load_program_resource(system, "KEY", 251));
}

}  // namespace
}  // namespace jev::package
