// The setupx commands end to end on the host: extraction that matches 7zz, and the exit codes
// of bad arguments, unopenable files and failed entries.
#include <gtest/gtest.h>

#include "setupx/commands.h"
#include "unit/archive/archive_test_support.h"

namespace jev::archive::test {
namespace {

class Setupx : public ArchiveTest {
 protected:
  // Both tests build their archive here. The directory name is spelled as UTF-8 bytes, so a
  // non-ASCII path has to survive the whole trip, and the inputs pair repetitive text with random
  // bytes that hardly compress.
  fs::path sample(const std::string& switches) {
    const fs::path source = work_ / "src";
    write_host_file(source / "\xE4\xB8\xAD\xE6\x96\x87" / "a.txt",
                    text_bytes(20000, 1));  // 中文/a.txt
    write_host_file(source / "b.bin", random_bytes(3000, 2));
    return make_archive(source, "s.7z", switches);
  }
};

TEST_F(Setupx, ExtractsLikeTheReferenceToolAndExitsZero) {
  if (!have_tool()) return;
  const fs::path archive = sample("-mx5");
  // The destination contains a space and is passed as an argument separate from "-o". The next
  // test joins the path to the switch instead.
  const fs::path out = root_ / "setupx out";
  EXPECT_EQ(setupx::cmd_extract({archive.string(), "-o", out.string()}), setupx::k_exit_ok);
  EXPECT_EQ(tree_difference(host_tree(out), host_tree(reference_extract(archive))), "");
  EXPECT_EQ(setupx::cmd_list({archive.string()}), setupx::k_exit_ok);
}

TEST_F(Setupx, ExitCodesSayWhatWentWrong) {
  if (!have_tool()) return;
  // A wrong password is expected to count as a failed entry, not as an archive that could not be
  // opened.
  const fs::path locked = sample("-mx1 -psecret");
  const std::string out = "-o" + (root_ / "out").string();
  EXPECT_EQ(setupx::cmd_extract({locked.string(), out, "-p", "wrong"}),
            setupx::k_exit_entry_failed);
  // This run reuses the destination of the failed one and attaches the password to its switch.
  EXPECT_EQ(setupx::cmd_extract({locked.string(), out, "-psecret"}), setupx::k_exit_ok);
  EXPECT_EQ(setupx::cmd_extract({locked.string()}), setupx::k_exit_usage);  // no -o
  EXPECT_EQ(setupx::cmd_extract({locked.string(), out, "-q"}), setupx::k_exit_usage);
  // An existing file that is no archive and a path that was never written must give the same exit
  // code.
  write_host_file(work_ / "junk.bin", random_bytes(1000, 3));
  EXPECT_EQ(setupx::cmd_extract({(work_ / "junk.bin").string(), out}), setupx::k_exit_not_opened);
  EXPECT_EQ(setupx::cmd_list({(work_ / "missing.7z").string()}), setupx::k_exit_not_opened);
}

// A link planted in the output folder is not followed: the entry below it fails and nothing
// lands where the link points; the other entries extract.
TEST_F(Setupx, DoesNotWriteThroughALinkInTheOutputFolder) {
  if (!have_tool()) return;
  const fs::path source = work_ / "linked";
  write_host_file(source / "link" / "x.txt", "x");
  write_host_file(source / "target.txt", "new target");
  write_host_file(source / "ok.txt", "ok");
  const fs::path archive = make_archive(source, "linked.7z", "-m0=LZMA2");
  const fs::path out = root_ / "out", victim = root_ / "victim";
  write_host_file(victim / "kept.txt", "the victim's");
  fs::create_directories(out);
  fs::create_directory_symlink(victim, out / "link");
  fs::create_symlink(victim / "kept.txt", out / "target.txt");
  EXPECT_EQ(setupx::cmd_extract({archive.string(), "-o", out.string()}),
            setupx::k_exit_entry_failed);
  EXPECT_EQ(host_tree(victim), (std::map<std::string, std::string>{{"kept.txt", "the victim's"}}));
  EXPECT_EQ(read_host_file(out / "ok.txt"), "ok");
  EXPECT_TRUE(fs::is_symlink(out / "link"));
  EXPECT_TRUE(fs::is_symlink(out / "target.txt"));
}

}  // namespace
}  // namespace jev::archive::test
