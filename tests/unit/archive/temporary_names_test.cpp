// Temporary files of an extraction: a run never opens a file another run made under a name it
// wanted (it creates names only when new and tries the next one), and, when asked, it removes
// what a killed run left in the folders it writes into, and nothing else.
#include <gtest/gtest.h>

#include "archive/extractor.h"
#include "archive/output_folders.h"
#include "unit/archive/archive_test_support.h"

namespace jev::archive::test {
namespace {

using Tree = std::map<std::string, std::string>;

// The fake file system, with another run's files appearing under the first `taken` temporary
// names this run opens for writing, just before it opens them.
class CrowdedFiles : public platform::FileSystem {
 public:
  CrowdedFiles(platform::fake::FakeFileSystem& inner, int taken) : inner_(inner), taken_(taken) {}

  // Each non-read open of a temporary name passes through here before the real open, so the
  // intruding file already exists when inner_ tries the name. An open that insists on a new file
  // must then fail, and the extraction has to pick another name.
  std::unique_ptr<platform::File> open(const std::string& path, platform::Access access,
                                       platform::Share share,
                                       platform::Disposition disposition) override {
    // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path
    // counts as the name.
    const std::string name = path.substr(path.find_last_of('\\') + 1);
    if (access != platform::Access::read && is_temporary_name(name)) {
      // Recorded before the collision is staged, so refused tries and successful ones are both in
      // the list.
      dispositions.push_back(disposition);
      if (taken_ > 0) {
        --taken_;
        // Written through inner_ and not through this class, so it neither adds a disposition nor
        // uses up another of the taken names.
        inner_.write_text(path, "another run's");
        others.push_back(path);
      }
    }
    return inner_.open(path, access, share, disposition);
  }
  bool exists(const std::string& p) override { return inner_.exists(p); }
  bool is_directory(const std::string& p) override { return inner_.is_directory(p); }
  bool create_directory(const std::string& p) override { return inner_.create_directory(p); }
  bool remove_file(const std::string& p) override { return inner_.remove_file(p); }
  bool remove_directory(const std::string& p) override { return inner_.remove_directory(p); }
  bool move_file(const std::string& f, const std::string& t) override {
    return inner_.move_file(f, t);
  }
  bool copy_file(const std::string& f, const std::string& t) override {
    return inner_.copy_file(f, t);
  }
  bool replace_file(const std::string& f, const std::string& t) override {
    return inner_.replace_file(f, t);
  }
  std::vector<platform::DirEntry> list_directory(const std::string& p) override {
    return inner_.list_directory(p);
  }
  std::optional<std::uint32_t> get_attributes(const std::string& p) override {
    return inner_.get_attributes(p);
  }
  bool set_attributes(const std::string& p, std::uint32_t a) override {
    return inner_.set_attributes(p, a);
  }
  bool set_times(const std::string& p, std::optional<std::uint64_t> c,
                 std::optional<std::uint64_t> a, std::optional<std::uint64_t> m) override {
    return inner_.set_times(p, c, a, m);
  }
  std::optional<std::uint64_t> free_space(const std::string& p) override {
    return inner_.free_space(p);
  }
  std::string temp_folder() override { return inner_.temp_folder(); }
  std::uint32_t last_error() override { return inner_.last_error(); }

  std::vector<platform::Disposition> dispositions;  // of every temporary file opened to write
  std::vector<std::string> others;                  // the other run's files

 private:
  // Borrowed: the wrapped file system must outlive this object.
  platform::fake::FakeFileSystem& inner_;
  // Collisions still to stage; at 0 every open is passed on unchanged.
  int taken_;
};

class TemporaryFiles : public ArchiveTest {
 protected:
  ExtractResult run(platform::FileSystem& files, const fs::path& archive, bool staged,
                    bool remove_debris) {
    ExtractOptions options;
    options.destination = "C:\\out";
    options.staged = staged;
    options.remove_debris = remove_debris;
    return extract_file(files, windows_path(archive), options, {}, {});
  }
};

TEST_F(TemporaryFiles, NamesTakenByAnotherRunArePassedOverAndItsFilesKept) {
  // Without the tool no archive can be made, so the test ends early and passes with nothing
  // checked.
  if (!have_tool()) return;
  const fs::path source = work_ / "src";
  write_host_file(source / "a.txt", "a");
  write_host_file(source / "dir" / "b.txt", text_bytes(100000, 1));
  const fs::path archive = make_archive(source, "s.7z", "-m0=LZMA2");
  for (const bool staged : {false, true}) {
    SCOPED_TRACE(staged ? "staged" : "in place");
    // Both modes use the same destination, so the first pass's outputs must go or they could
    // satisfy the checks of the second.
    fs::remove_all(files_->host_path("C:\\out"));
    files_->make_directories("C:\\out\\dir");
    // Three taken names for two files: at least one file has to get past more than one collision,
    // so a single retry would not be enough.
    CrowdedFiles crowded(*files_, 3);
    const ExtractResult result = run(crowded, archive, staged, false);
    ASSERT_TRUE(result.complete) << result.first_failure().message;
    // Proves that all three collisions happened in this mode; with an empty list the loop below
    // would pass without testing anything.
    ASSERT_EQ(crowded.others.size(), 3u);
    for (const std::string& other : crowded.others) {
      EXPECT_EQ(files_->read_text(other), "another run's") << other;
    }
    for (const platform::Disposition d : crowded.dispositions) {
      EXPECT_EQ(d, platform::Disposition::create_new);
    }
    if (staged) {
      // Checked with ASSERT because the next line indexes the list, which must not be empty.
      ASSERT_EQ(result.staged.size(), 2u);
      EXPECT_EQ(files_->read_text(result.staged[0].temp_path), "a");
    } else {
      EXPECT_EQ(files_->read_text("C:\\out\\a.txt"), "a");
      EXPECT_EQ(files_->read_text("C:\\out\\dir\\b.txt"), text_bytes(100000, 1));
    }
  }
}

TEST_F(TemporaryFiles, DebrisGoesFromTheFoldersWrittenIntoAndNothingElse) {
  if (!have_tool()) return;
  const fs::path source = work_ / "src";
  write_host_file(source / "a.txt", "a");
  write_host_file(source / "dir" / "b.txt", "b");
  // The same folder in another case: met once, so the run's own staged files stay.
  write_host_file(source / "DIR" / "c.txt", "c");
  const fs::path archive = make_archive(source, "s.7z", "-m0=Copy");
  // Names that must match: upper case, nothing at all between the prefix and the extension, and
  // one in a subfolder the archive writes into.
  const std::vector<std::string> debris = {"C:\\out\\~jx0001.tmp", "C:\\out\\~JXABCD.TMP",
                                           "C:\\out\\~jx.tmp", "C:\\out\\dir\\~jx12345.tmp"};
  // Near misses, each for its own reason: another prefix, no tilde, text after the extension or
  // before the tilde, a folder the archive does not write into (even one below a folder it does),
  // a folder with a matching name, an ordinary output and a file outside the destination.
  const std::vector<std::string> kept = {"C:\\out\\~jy0001.tmp",
                                         "C:\\out\\jx0001.tmp",
                                         "C:\\out\\~jx0001.tmp.bak",
                                         "C:\\out\\a~jx1.tmp",
                                         "C:\\out\\untouched\\~jx2.tmp",
                                         "C:\\out\\dir\\deeper\\~jx3.tmp",
                                         "C:\\out\\~jx0004.tmp\\in.txt",
                                         "C:\\out\\a.txt",
                                         "C:\\victim\\v.txt"};
  for (const bool staged : {false, true}) {
    for (const bool remove_debris : {false, true}) {
      SCOPED_TRACE(std::string(staged ? "staged" : "in place") +
                   (remove_debris ? ", debris removed" : ""));
      // Every combination starts from a fresh tree, since the previous pass may have removed the
      // debris or replaced a.txt.
      fs::remove_all(files_->host_path("C:\\out"));
      fs::remove_all(files_->host_path("C:\\victim"));
      for (const std::string& path : debris) files_->write_text(path, "debris");
      for (const std::string& path : kept) files_->write_text(path, "kept");
      // Read-only debris has to go as well, so this attribute must not stop the removal.
      files_->set_attributes("C:\\out\\dir\\~jx12345.tmp", platform::k_attr_readonly);
      // A link with a matching name that leads out of the destination. Both the link and the file
      // it points to must survive, the latter being checked through its entry in the kept list.
      fs::create_symlink(files_->host_path("C:\\victim\\v.txt"),
                         files_->host_path("C:\\out\\~jx0005.tmp"));

      const ExtractResult result = run(*files_, archive, staged, remove_debris);
      ASSERT_TRUE(result.complete) << result.first_failure().message;
      for (const std::string& path : debris) {
        // Works both ways: without the option the debris must still be there, with it every entry
        // must be gone.
        EXPECT_EQ(files_->exists(path), !remove_debris) << path;
      }
      for (const std::string& path : kept) {
        // In place, the archive's own a.txt overwrites the old one and reads "a". Staged, the new
        // content stays in its temporary file and the old one still reads "kept".
        const bool replaced = !staged && path == "C:\\out\\a.txt";
        EXPECT_EQ(files_->read_text(path), replaced ? "a" : "kept") << path;
      }
      EXPECT_TRUE(fs::is_symlink(files_->host_path("C:\\out\\~jx0005.tmp")));
      if (!staged) {
        // Archived under DIR but read back through dir: both spellings must end in one folder.
        EXPECT_EQ(files_->read_text("C:\\out\\dir\\c.txt"), "c");
        continue;
      }
      // One each for a.txt, b.txt and c.txt. If DIR were swept as a new folder after b.txt had
      // been staged in dir, b.txt's temporary file would match as debris and the exists check
      // below would fail.
      ASSERT_EQ(result.staged.size(), 3u);
      for (const StagedFile& file : result.staged) {
        EXPECT_TRUE(files_->exists(file.temp_path)) << file.temp_path;
      }
    }
  }
}

}  // namespace
}  // namespace jev::archive::test
