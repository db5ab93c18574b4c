// Archives written by libarchive's bsdtar, which stores the archive root as a directory entry
// named "." and every other name with a leading "./": extracted like the source tree, for each
// method bsdtar writes that the engine decodes, with the root entry skipped rather than refused.
#include <gtest/gtest.h>

#include "archive/archive_reader.h"
#include "archive/extraction_plan.h"
#include "archive/extractor.h"
#include "setupx/commands.h"
#include "unit/archive/archive_test_support.h"

namespace jev::archive::test {
namespace {

class OtherWriters : public ArchiveTest {
 protected:
  // Fails the test when bsdtar is missing.
  bool have_bsdtar() {
    if (run_shell("command -v bsdtar") != 0) {
      ADD_FAILURE() << "bsdtar is not installed: this test needs it (apt-get install "
                       "libarchive-tools)";
      return false;
    }
    return true;
  }
};

TEST_F(OtherWriters, BsdtarArchivesExtractCompletelyForEveryDecodedMethod) {
  if (!have_bsdtar()) return;
  const fs::path source = work_ / "src";
  write_host_file(source / "a.txt", text_bytes(30000, 1));
  write_host_file(source / "dir" / "b.bin", random_bytes(5000, 2));
  write_host_file(source / "dir" / "sub" / "empty.txt", "");
  fs::create_directories(source / "empty_dir");
  for (const char* method : {"store", "deflate", "lzma1", "lzma2"}) {
    const fs::path archive = work_ / (std::string(method) + ".7z");
    ASSERT_EQ(run_shell("cd " + quoted(source.string()) +
                        " && bsdtar --format 7zip --options 7zip:compression=" + method + " -cf " +
                        quoted(archive.string()) + " ."),
              0)
        << method;
    // The shape this test is about: a root entry "." and names starting with "./".
    const OpenResult opened = open_archive(*files_, windows_path(archive), {});
    ASSERT_TRUE(opened.archive) << method << ": " << opened.message;
    bool has_root = false;
    bool has_dot_slash = false;
    for (const FileEntry& entry : opened.archive->db.files) {
      has_root = has_root || (entry.name == u"." && entry.is_directory);
      has_dot_slash = has_dot_slash || entry.name.rfind(u"./", 0) == 0;
    }
    EXPECT_TRUE(has_root && has_dot_slash) << method;

    const fs::path out = root_ / "out" / method;
    EXPECT_EQ(setupx::cmd_extract({archive.string(), "-o", out.string()}), setupx::k_exit_ok)
        << method;
    EXPECT_EQ(tree_difference(host_tree(out), host_tree(source)), "") << method;
  }
}

TEST(ExtractionPlan, OnlyADirectoryNamingTheDestinationItselfIsSkipped) {
  ArchiveDatabase db;
  auto add = [&db](const std::u16string& name, bool directory) {
    FileEntry entry;
    entry.name = name;
    entry.is_directory = directory;
    db.files.push_back(entry);
  };
  for (const char16_t* root : {u".", u"./", u"./.", u""}) add(root, true);
  add(u"./dir", true);
  add(u"./dir/a.txt", false);
  add(u".", false);  // a file cannot take the destination's place
  add(u"/", true);   // absolute
  ExtractOptions options;
  options.destination = "C:\\out";
  const ExtractionPlan plan = make_plan(db, options);
  ASSERT_EQ(plan.directories.size(), 1u);
  EXPECT_EQ(plan.directories[0].path, "C:\\out\\dir");
  ASSERT_EQ(plan.files.size(), 1u);
  EXPECT_EQ(plan.files[0].path, "C:\\out\\dir\\a.txt");
  ASSERT_EQ(plan.refused.size(), 2u);
  EXPECT_EQ(plan.refused[0].kind, ErrorKind::unsafe_path);
  EXPECT_EQ(plan.refused[1].kind, ErrorKind::unsafe_path);
}

}  // namespace
}  // namespace jev::archive::test
