// Staged runs leave every target as it was: the checked-out files wait under their temporary
// names beside their targets, listed for the caller, and a failed or stopped run takes them all
// away again. Every run lists the directories it made, and only those.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "archive/extractor.h"
#include "common/codepage.h"
#include "unit/archive/archive_test_support.h"

namespace jev::archive::test {
namespace {

using Tree = std::map<std::string, std::string>;

// "C:\out\dir\b.txt" -> "dir/b.txt"
std::string relative_to_out(const std::string& path) {
  // Works only for paths below C:\out: the prefix is 7 characters long and "C:\out" itself has 6,
  // so substr would throw std::out_of_range for it. Callers leave the destination out first.
  std::string name = path.substr(std::strlen("C:\\out\\"));
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// Looks only at the part after the last slash; without a slash, npos + 1 is 0 and the whole name
// is taken. The size check asks for at least one character between the 3 of "~jx" and the 4 of
// ".tmp". A directory name, which ends in a slash, leaves an empty part and is not temporary.
bool is_temporary(const std::string& name) {
  const std::string file = name.substr(name.find_last_of('/') + 1);
  return file.rfind("~jx", 0) == 0 && file.size() > 7 && file.substr(file.size() - 4) == ".tmp";
}

class StagedExtract : public ArchiveTest {
 protected:
  // Stored (Copy) blocks, so that a flipped byte damages exactly one file: a.txt, dir/b.txt,
  // dir/sub/c.bin (2 MB), dir/sub/d.bin (2 MB), ro.txt (read-only), empty.txt.
  fs::path sample(const std::string& switches = "-m0=Copy") {
    const fs::path source = work_ / "src";
    // Cleared first because one test calls this several times, and files left from an earlier call
    // would end up in the archive.
    fs::remove_all(source);
    write_host_file(source / "a.txt", "a");
    write_host_file(source / "dir" / "b.txt", "b");
    write_host_file(source / "dir" / "sub" / "c.bin", random_bytes(2000000, 1));
    write_host_file(source / "dir" / "sub" / "d.bin", random_bytes(2000000, 2));
    write_host_file(source / "ro.txt", "read-only");
    write_host_file(source / "empty.txt", "");
    // Taking away every write bit is what makes ro.txt read-only in the archive; the first test
    // looks for that attribute on its temporary file.
    fs::permissions(source / "ro.txt",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    return make_archive(source, "sample.7z", switches);
  }

  ExtractResult run(const fs::path& archive, bool staged, const ProgressCallback& progress = {}) {
    ExtractOptions options;
    options.destination = "C:\\out";
    options.staged = staged;
    return extract_file(*files_, windows_path(archive), options, {}, progress);
  }

  Tree out_tree() { return host_tree(files_->host_path("C:\\out")); }

  // The files of `fresh` in C:\out with other contents.
  Tree put_earlier_files(const Tree& fresh) {
    // Directories are skipped: their names end in a slash in these trees. Each file gets "earlier
    // " and its name, such as "earlier dir/b.txt", so an overwritten target shows up in a
    // comparison. The tree is read back from disk, so it also holds the directories.
    for (const auto& [name, bytes] : fresh) {
      if (name.back() == '/') continue;
      std::string path = "C:\\out\\" + name;
      std::replace(path.begin(), path.end(), '/', '\\');
      files_->write_text(path, "earlier " + name);
    }
    return out_tree();
  }
};

// Extracts staged over a tree where every target exists already, then checks three things: the
// targets are unchanged, the staged list follows the archive's order, and each temporary file has
// the final contents, time and attributes.
TEST_F(StagedExtract, CheckedOutFilesWaitBesideTheirUntouchedTargets) {
  if (!have_tool()) return;
  const fs::path archive = sample();
  const Tree fresh = host_tree(reference_extract(archive));
  const Tree earlier = put_earlier_files(fresh);
  const OpenResult opened = open_archive(*files_, windows_path(archive), {});
  ASSERT_TRUE(opened.archive);

  const ExtractResult result = run(archive, true);
  ASSERT_TRUE(result.complete) << result.first_failure().message;
  // The empty file counts too: it is staged like the five others.
  EXPECT_EQ(result.files_written, 6u);
  Tree targets;
  std::vector<std::string> order;
  for (const auto& [name, bytes] : out_tree()) {
    if (!is_temporary(name)) targets[name] = bytes;
  }
  EXPECT_EQ(targets, earlier);
  ASSERT_EQ(result.staged.size(), 6u);
  for (const StagedFile& staged : result.staged) {
    const std::string target = relative_to_out(staged.target_path);
    const std::string temp = relative_to_out(staged.temp_path);
    order.push_back(target);
    EXPECT_TRUE(is_temporary(temp)) << temp;
    // Beside its target, so that the swap is a rename in one folder.
    EXPECT_EQ(temp.substr(0, temp.find_last_of('/') + 1),
              target.substr(0, target.find_last_of('/') + 1));
    EXPECT_EQ(files_->read_text(staged.temp_path), fresh.at(target)) << target;
  }
  // Directories are left out because only files are staged. The order of the list is compared
  // here, not just its members.
  std::vector<std::string> archive_order;
  for (const FileEntry& e : opened.archive->db.files) {
    if (!e.is_directory) archive_order.push_back(common::utf16_to_gbk(e.name));
  }
  EXPECT_EQ(order, archive_order);
  // Exactly six more names than before, 8 + 6 = 14 with the two directories: no temporary file
  // exists that the list does not name.
  EXPECT_EQ(out_tree().size(), earlier.size() + 6);

  // Times and attributes are on the temporary file already: the rename keeps them.
  for (const StagedFile& staged : result.staged) {
    const std::string target = relative_to_out(staged.target_path);
    const auto entry =
        std::find_if(opened.archive->db.files.begin(), opened.archive->db.files.end(),
                     [&](const FileEntry& e) { return common::utf16_to_gbk(e.name) == target; });
    EXPECT_EQ(files_->times(staged.temp_path).modified, entry->mtime) << target;
    // Only ro.txt may be read-only. Missing attributes count as 0, thus as writable.
    const bool read_only =
        (files_->get_attributes(staged.temp_path).value_or(0) & platform::k_attr_readonly) != 0;
    EXPECT_EQ(read_only, target == "ro.txt") << target;
  }
}

TEST_F(StagedExtract, FailedOrStoppedRunLeavesTheTreeAsItWas) {
  if (!have_tool()) return;
  // Same size and seed as d.bin in sample(), so these are the very bytes that the Copy method
  // stores unchanged in the archive.
  const std::string d_bin = random_bytes(2000000, 2);
  struct Case {
    const char* what;
    bool damage_d_bin;  // a flipped byte in the stored data of dir/sub/d.bin
    bool stop_in_d_bin;
    bool disk_full;
  };
  const Case cases[] = {{"damaged block", true, false, false},
                        {"caller's stop", false, true, false},
                        {"disk full", false, false, true}};
  for (const Case& c : cases) {
    for (const bool with_earlier : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (with_earlier ? " over earlier files" : ""));
      // Built again for each run, since the damage is written into the archive file itself. The
      // reference tree is taken before that, while the archive is still intact.
      const fs::path archive = sample();
      const Tree fresh = host_tree(reference_extract(archive));
      if (c.damage_d_bin) {
        std::string bytes = read_host_file(archive);
        const std::size_t at = bytes.find(d_bin.substr(1000000, 64));
        ASSERT_NE(at, std::string::npos);
        // XOR with a nonzero value changes the byte whatever it was.
        bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
        write_host_file(archive, bytes);
      }
      fs::remove_all(files_->host_path("C:\\out"));
      // Must come before the write limit is set, so that the earlier files do not use any of it
      // up.
      const Tree before = with_earlier ? put_earlier_files(fresh) : Tree{};
      // 3,000,000 bytes, less than the 4,000,000 of the two large files together: one of them fits
      // and the other runs out of space partway.
      if (c.disk_full) files_->set_write_limit(2000000 + 1000000);
      int d_bin_reports = 0;
      // Returns false only on the second report that names d.bin. The && chain keeps the counter
      // still for other files and other cases.
      const ExtractResult result = run(archive, true, [&](const ProgressReport& r) {
        return !(c.stop_in_d_bin && r.file_name.find("d.bin") != std::string::npos &&
                 ++d_bin_reports == 2);
      });
      files_->set_write_limit(std::nullopt);
      EXPECT_FALSE(result.complete);
      EXPECT_TRUE(result.staged.empty());
      // Directories made by the failed run stay and are expected on top of the earlier tree; files
      // are not. C:\out is passed over because it is the root of the tree and has no relative
      // name.
      Tree want = before;
      for (const std::string& made : result.created_directories) {
        if (made != "C:\\out") want[relative_to_out(made) + "/"] = "";
      }
      EXPECT_EQ(tree_difference(out_tree(), want), "");
      EXPECT_EQ(files_->open_file_count(), 0u);
    }
  }
}

TEST_F(StagedExtract, AnEntryStoredTwiceLeavesOneTemporaryFileWithTheLaterData) {
  if (!have_tool()) return;
  const fs::path source = work_ / "twice";
  write_host_file(source / "dup1.txt", "first copy");
  write_host_file(source / "dup2.txt", "second copy");
  const fs::path archive = work_ / "twice.7z";
  // A source folder cannot hold two files of one name, so the second name is changed in the
  // archive's bytes. Both names have the same length, and -mhc=off leaves the header uncompressed.
  const std::string bytes = read_host_file(make_archive(source, "twice.7z", "-m0=Copy -mhc=off"));
  write_host_file(archive, renamed_entry(bytes, "dup2.txt", "dup1.txt"));
  const OpenResult opened = open_archive(*files_, windows_path(archive), {});
  ASSERT_TRUE(opened.archive);
  ASSERT_EQ(opened.archive->db.files.size(), 2u);
  // The later entry's data wins, whichever of the two copies 7zz put last.
  const std::string later =
      opened.archive->db.files[1].size == std::strlen("second copy") ? "second copy" : "first copy";
  for (const bool staged : {false, true}) {
    SCOPED_TRACE(staged ? "staged" : "in place");
    fs::remove_all(files_->host_path("C:\\out"));
    const ExtractResult result = run(archive, staged);
    ASSERT_TRUE(result.complete) << result.first_failure().message;
    const Tree tree = out_tree();
    // One name in all, so the earlier entry's temporary file is gone as well. When staged, that
    // name is the temporary one, which is why only the contents are compared here.
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree.begin()->second, later);
    if (!staged) continue;
    ASSERT_EQ(result.staged.size(), 1u);
    EXPECT_EQ(result.staged[0].target_path, "C:\\out\\dup1.txt");
    EXPECT_EQ(files_->read_text(result.staged[0].temp_path), later);
  }
}

TEST_F(StagedExtract, CreatedDirectoriesAreTheOnesThatWereNotThere) {
  if (!have_tool()) return;
  const fs::path source = work_ / "dirs";
  write_host_file(source / "keep" / "k.txt", "k");
  write_host_file(source / "keep" / "new" / "n.txt", "n");
  write_host_file(source / "top" / "deep" / "t.txt", "t");
  fs::create_directories(source / "empty" / "inner");
  const fs::path archive = make_archive(source, "dirs.7z", "-m0=Copy");
  struct Case {
    const char* destination;
    std::vector<std::string> existing;
    std::vector<std::string> created;  // as a set; the order is checked apart
  };
  // In the first case "EMPTY" exists in other letter case, so "empty" is not listed but its
  // "inner" is. In the second the destination ends in a backslash and its parent is missing too:
  // "C:\base\new" is listed, "C:\base" is not.
  const Case cases[] = {
      {"C:\\base\\out",
       {"C:\\base\\out\\keep", "C:\\base\\out\\EMPTY"},
       {"C:\\base\\out\\keep\\new", "C:\\base\\out\\top", "C:\\base\\out\\top\\deep",
        "C:\\base\\out\\empty\\inner"}},
      {"C:\\base\\new\\out\\",
       {},
       {"C:\\base\\new", "C:\\base\\new\\out", "C:\\base\\new\\out\\keep",
        "C:\\base\\new\\out\\keep\\new", "C:\\base\\new\\out\\top", "C:\\base\\new\\out\\top\\deep",
        "C:\\base\\new\\out\\empty", "C:\\base\\new\\out\\empty\\inner"}},
  };
  for (const bool staged : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.destination) + (staged ? " staged" : ""));
      fs::remove_all(files_->host_path("C:\\base"));
      files_->make_directories("C:\\base");
      for (const std::string& dir : c.existing) files_->make_directories(dir);
      ExtractOptions options;
      options.destination = c.destination;
      options.staged = staged;
      const ExtractResult result = extract_file(*files_, windows_path(archive), options, {}, {});
      ASSERT_TRUE(result.complete) << result.first_failure().message;
      std::vector<std::string> got = result.created_directories;
      // A parent that is not in the list was there before the run; one that is must come earlier.
      // Going through the list backwards therefore meets children before their parents. This has
      // to be checked before the sort below loses the order.
      for (std::size_t i = 0; i < got.size(); ++i) {
        const std::string parent = got[i].substr(0, got[i].find_last_of('\\'));
        const auto at = std::find(got.begin(), got.end(), parent);
        EXPECT_TRUE(at == got.end() || at < got.begin() + static_cast<std::ptrdiff_t>(i))
            << got[i] << " listed before its parent";
      }
      std::sort(got.begin(), got.end());
      std::vector<std::string> want = c.created;
      std::sort(want.begin(), want.end());
      EXPECT_EQ(got, want);
    }
  }
}

TEST_F(StagedExtract, DirectoriesMadeBeforeAFailureAreListed) {
  if (!have_tool()) return;
  const fs::path archive = sample();
  // Too little for either 2 MB file, so the run must fail. How far it gets depends on the
  // archive's order, so the list is compared with the directories found on disk, not with fixed
  // names.
  files_->set_write_limit(1000);
  const ExtractResult result = run(archive, true);
  files_->set_write_limit(std::nullopt);
  ASSERT_FALSE(result.complete);
  std::vector<std::string> made = result.created_directories;
  std::vector<std::string> there;
  for (const auto& [name, bytes] : out_tree()) {
    if (name.back() == '/') there.push_back("C:\\out\\" + name.substr(0, name.size() - 1));
  }
  for (std::string& dir : there) std::replace(dir.begin(), dir.end(), '/', '\\');
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made.front(), "C:\\out");
  // The destination is checked on its own and dropped, because out_tree() lists only what lies
  // below it.
  made.erase(made.begin());
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, there);
}

}  // namespace
}  // namespace jev::archive::test
