// Extraction behaviour over archives made by 7zz: selection, flat mode, overwriting,
// progress reports, times, write errors, passwords and unsupported methods.
#include "archive/extractor.h"

#include <gtest/gtest.h>

#include <cstring>

#include "unit/archive/archive_test_support.h"

namespace jev::archive::test {
namespace {

// Packs small directory trees with the external 7zz tool, extracts them through extract_file into
// a fake Windows file system and compares what lands there with the source, the archive's own
// records or 7zz's output. Most tests build the tree with sample(), extract with run() and then
// look at the result and at the files. Expected byte counts and names rest on the tree that
// sample() writes, so changing it changes several tests. Where 7zz is not available, each test
// returns at once and passes without checking anything.
class Extractor : public ArchiveTest {
 protected:
  // a.txt, dir/b.txt, dir/sub/c.txt, Other/d.bin, dir/e.bin, empty.txt, empty_dir/
  fs::path sample(const std::string& switches = "-m0=Copy") {
    const fs::path source = work_ / "src";
    write_host_file(source / "a.txt", "a");
    write_host_file(source / "dir" / "b.txt", "b");
    write_host_file(source / "dir" / "sub" / "c.txt", "c");
    // Random bytes, far larger than the other entries. The progress test counts this exact size in
    // its total.
    write_host_file(source / "Other" / "d.bin", random_bytes(3000000, 4));
    write_host_file(source / "dir" / "e.bin", "e");
    write_host_file(source / "empty.txt", "");
    fs::create_directories(source / "empty_dir");
    return make_archive(source, "sample.7z", switches);
  }

  ExtractResult run(const fs::path& archive, ExtractOptions options,
                    std::optional<std::string> password = {},
                    const ProgressCallback& progress = nullptr) {
    // options is a by-value copy, so filling in the default leaves the caller's object alone. An
    // empty destination can therefore not be tested through run().
    if (options.destination.empty()) options.destination = "C:\\out";
    return extract_file(*files_, windows_path(archive), options, password, progress);
  }

  std::map<std::string, std::string> out_tree() { return host_tree(files_->host_path("C:\\out")); }

  std::vector<std::string> out_names() {
    std::vector<std::string> names;
    // The map iterates in sorted order, so the names can be compared with a sorted list whatever
    // order the archive holds them in.
    for (const auto& [name, bytes] : out_tree()) names.push_back(name);
    return names;
  }
};

TEST_F(Extractor, IncludeAndExcludeSelectLikeTheReferenceTool) {
  if (!have_tool()) return;
  const fs::path archive = sample();
  struct Case {
    std::vector<std::string> include, exclude;
  };
  // No expected lists are written down: each row goes both to 7zz and to extract_file, and the two
  // trees must match. The last row selects nothing and must still count as a complete run.
  const Case cases[] = {{{"*.txt"}, {}},  {{"dir"}, {}},   {{"DIR\\sub"}, {}},
                        {{"*"}, {"dir"}}, {{}, {"*.txt"}}, {{"d*", "a.txt"}, {"dir\\e.bin"}},
                        {{"missing"}, {}}};
  int n = 0;
  for (const Case& c : cases) {
    std::string switches;
    for (const auto& name : c.include) switches += " " + quoted(name);
    // With nothing to include, extract_file takes every entry; the tool gets that as an explicit
    // wildcard, quoted so that the shell does not expand it.
    if (c.include.empty()) switches += " '*'";
    for (const auto& name : c.exclude) switches += " " + quoted("-x!" + name);
    // The cases use Windows separators, which the tool on Linux would not treat as separators.
    // Only its switches are changed; extract_file still gets the backslashes.
    for (char& ch : switches) {
      if (ch == '\\') ch = '/';
    }
    const fs::path reference = root_ / ("ref" + std::to_string(n));
    // The reference tool on Linux compares names with case; ours, like Windows, without.
    std::string ref_switches = switches;
    if (ref_switches.find("DIR") != std::string::npos)
      ref_switches.replace(ref_switches.find("DIR"), 3, "dir");
    run_shell(seven_zip_tool() + " x -y -o" + quoted(reference.string()) + " " +
              quoted(archive.string()) + ref_switches);
    ExtractOptions options;
    // Each case has its own destination, out0, out1 and so on, so files left by one case cannot
    // hide a missing file in the next.
    options.destination = "C:\\out" + std::to_string(n);
    options.include = c.include;
    options.exclude = c.exclude;
    const ExtractResult result = run(archive, options);
    EXPECT_TRUE(result.complete) << n;
    EXPECT_EQ(
        tree_difference(host_tree(files_->host_path(options.destination)), host_tree(reference)),
        "")
        << "case " << n;
    ++n;
  }
}

TEST_F(Extractor, FlatModePutsEveryFileIntoTheDestination) {
  if (!have_tool()) return;
  // The fields are destination, flat mode, include and exclude. dir/sub/c.txt must arrive as plain
  // c.txt, and the exact list below also shows that nothing outside dir came along.
  const ExtractResult result = run(sample(), ExtractOptions{"C:\\out", true, {"dir"}, {}});
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(out_names(), (std::vector<std::string>{"b.txt", "c.txt", "e.bin"}));
}

TEST_F(Extractor, OverwritesExistingFilesEvenReadOnlyOnes) {
  if (!have_tool()) return;
  const fs::path archive = sample();
  files_->make_directories("C:\\out\\dir");
  // Longer than the new content "a", so overwriting without truncating would leave a visible tail.
  files_->write_text("C:\\out\\a.txt", "old contents that are longer");
  files_->write_text("C:\\out\\dir\\b.txt", "old");
  files_->set_attributes("C:\\out\\dir\\b.txt", platform::k_attr_readonly);
  const ExtractResult result = run(archive, {});
  EXPECT_TRUE(result.complete) << result.first_failure().message;
  EXPECT_EQ(files_->read_text("C:\\out\\a.txt"), "a");
  EXPECT_EQ(files_->read_text("C:\\out\\dir\\b.txt"), "b");
}

TEST_F(Extractor, ReportsProgressWithDestinationNamesAndAnEndReport) {
  if (!have_tool()) return;
  std::vector<ProgressReport> reports;
  const ExtractResult result = run(sample(), {}, {}, [&](const ProgressReport& r) {
    reports.push_back(r);
    return true;
  });
  ASSERT_TRUE(result.complete);
  // Fatal on failure because reports.back() below is undefined on an empty vector.
  ASSERT_GE(reports.size(), 7u);
  // d.bin plus one byte each for a.txt, b.txt, c.txt and e.bin; empty.txt adds nothing.
  const std::uint64_t total = 3000000 + 4;
  std::uint64_t last = 0;
  // Stops before the last report, which is the end report and has no file name. Writing i + 1 on
  // the left avoids wrapping size() - 1 when the vector is empty.
  for (std::size_t i = 0; i + 1 < reports.size(); ++i) {
    EXPECT_FALSE(reports[i].end);
    EXPECT_EQ(reports[i].total, total);
    EXPECT_GE(reports[i].written, last);
    last = reports[i].written;
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(reports[i].file_name.rfind("C:\\out\\", 0), 0u) << reports[i].file_name;
  }
  EXPECT_TRUE(reports.back().end);
  EXPECT_EQ(reports.back().written, total);
  EXPECT_TRUE(reports.back().file_name.empty());
  EXPECT_EQ(result.bytes_written, total);
}

TEST_F(Extractor, CallerCanStopTheRun) {
  if (!have_tool()) return;
  int calls = 0;
  const ExtractResult result =
      run(sample(), {}, {}, [&](const ProgressReport&) { return ++calls < 3; });
  EXPECT_FALSE(result.complete);
  EXPECT_TRUE(result.stopped);
}

TEST_F(Extractor, RestoresModificationTimes) {
  if (!have_tool()) return;
  const fs::path archive = sample();
  const OpenResult opened = open_archive(*files_, windows_path(archive), {});
  ASSERT_TRUE(opened.archive);
  std::optional<std::uint64_t> stored;
  // Names in the database are UTF-16 with forward slashes, unlike the Windows path used to read
  // the file back.
  for (const FileEntry& e : opened.archive->db.files) {
    if (e.name == u"dir/b.txt") stored = e.mtime;
  }
  ASSERT_TRUE(stored);
  ASSERT_TRUE(run(archive, {}).complete);
  EXPECT_EQ(files_->times("C:\\out\\dir\\b.txt").modified, stored);
}

// Times go on through the open file, before it takes its name; a creation time is set by
// path once the file is in place. Either way the result holds the archive's times, also for a
// file that ends read-only and for one that replaces an older file.
TEST_F(Extractor, TimesReachFilesThatEndReadOnlyOrReplaceOthers) {
  if (!have_tool()) return;
  const fs::path source = work_ / "times";
  write_host_file(source / "locked.txt", "read-only");
  write_host_file(source / "new.txt", "replaces an older file");
  // The write bits go before packing, so that the archive records the file as read-only.
  fs::permissions(source / "locked.txt",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  struct Case {
    const char* switches;
    bool with_creation_time;
  };
  for (const Case& c : {Case{"-m0=Copy", false}, Case{"-m0=Copy -mtc=on", true}}) {
    SCOPED_TRACE(c.switches);
    const fs::path archive =
        make_archive(source, c.with_creation_time ? "c.7z" : "m.7z", c.switches);
    const OpenResult opened = open_archive(*files_, windows_path(archive), {});
    ASSERT_TRUE(opened.archive);
    // The pointers refer into opened.archive, which must outlive this map.
    std::map<std::u16string, const FileEntry*> stored;
    for (const FileEntry& e : opened.archive->db.files) stored[e.name] = &e;
    ASSERT_TRUE(stored.at(u"locked.txt")->mtime);
    ASSERT_EQ(stored.at(u"locked.txt")->ctime.has_value(), c.with_creation_time);
    const std::string out = c.with_creation_time ? "C:\\out_c" : "C:\\out_m";
    files_->make_directories(out);
    files_->write_text(out + "\\new.txt", "old");
    // Gives the old file times that cannot pass for the archived ones, so a time kept from it
    // would show.
    ASSERT_TRUE(files_->set_times(out + "\\new.txt", 1, 1, 1));
    // Reset after the setup, whose own set_times call must not count towards the extraction.
    files_->times_set_by_path = files_->times_set_on_files = 0;

    ExtractOptions options;
    options.destination = out;
    const ExtractResult result = run(archive, options);
    ASSERT_TRUE(result.complete) << result.first_failure().message;
    for (const char* name : {"locked.txt", "new.txt"}) {
      // Widens char by char, which is right only for ASCII names.
      const FileEntry& entry = *stored.at(std::u16string(name, name + std::strlen(name)));
      const platform::fake::FileTimes times = files_->times(out + "\\" + name);
      EXPECT_EQ(times.modified, entry.mtime) << name;
      if (c.with_creation_time) {
        EXPECT_EQ(times.created, entry.ctime) << name;
      }
    }
    const auto attributes = files_->get_attributes(out + "\\locked.txt");
    ASSERT_TRUE(attributes);
    EXPECT_NE(*attributes & platform::k_attr_readonly, 0u);
    EXPECT_EQ(files_->read_text(out + "\\new.txt"), "replaces an older file");
    // No file is opened a second time for its times unless it has a creation time.
    EXPECT_EQ(files_->times_set_by_path, c.with_creation_time ? 2 : 0);
    EXPECT_EQ(files_->times_set_on_files, c.with_creation_time ? 0 : 2);
  }
}

TEST_F(Extractor, UnwritableTargetNamesTheFileAndStops) {
  if (!have_tool()) return;
  const fs::path archive = sample();
  files_->make_directories("C:\\out\\dir");
  files_->write_text("C:\\out\\dir\\b.txt", "held open elsewhere");
  files_->lock("C:\\out\\dir\\b.txt", true);
  const ExtractResult result = run(archive, {});
  EXPECT_FALSE(result.complete);
  EXPECT_TRUE(result.stopped);
  ASSERT_EQ(result.failures.size(), 1u);
  // The entry keeps the archive's spelling, while the message carries the Windows path.
  EXPECT_EQ(result.failures[0].entry, "dir/b.txt");
  EXPECT_EQ(result.failures[0].kind, ErrorKind::write_error);
  EXPECT_NE(result.failures[0].message.find("C:\\out\\dir\\b.txt"), std::string::npos);
  files_->lock("C:\\out\\dir\\b.txt", false);
}

TEST_F(Extractor, EmptyDestinationIsRefusedRatherThanTheDriveRoot) {
  if (!have_tool()) return;
  // Calls extract_file directly, because run() would replace the empty destination.
  const ExtractResult result = extract_file(*files_, windows_path(sample()), {}, {}, nullptr);
  EXPECT_FALSE(result.complete);
  ASSERT_EQ(result.failures.size(), 1u);
  EXPECT_EQ(result.failures[0].kind, ErrorKind::write_error);
  EXPECT_FALSE(files_->exists("C:\\a.txt"));
}

TEST_F(Extractor, WrongOrMissingPasswordFailsEachFileAndLeavesNoneBehind) {
  if (!have_tool()) return;
  // A password without -mhe leaves the names readable, so the archive opens and the failures
  // belong to entries. With -ms=off each file is compressed on its own.
  const fs::path archive = sample("-m0=LZMA2 -ms=off -pright");
  for (const std::optional<std::string>& password :
       {std::optional<std::string>("wrong"), std::optional<std::string>()}) {
    const ExtractResult result = run(archive, {}, password);
    EXPECT_FALSE(result.complete);
    // Without this check an empty list would let the loop below pass unseen.
    ASSERT_FALSE(result.failures.empty());
    for (const EntryFailure& failure : result.failures) {
      EXPECT_EQ(failure.kind, ErrorKind::wrong_password)
          << failure.entry << ": " << failure.message;
    }
    EXPECT_FALSE(files_->exists("C:\\out\\Other\\d.bin"));
  }
}

TEST_F(Extractor, EncryptedHeadersWithoutTheRightPasswordDoNotOpen) {
  if (!have_tool()) return;
  // With -mhe=on the header is encrypted too, so no entry is known and the single failure has an
  // empty name.
  const fs::path archive = sample("-m0=LZMA2 -pright -mhe=on");
  for (const std::optional<std::string>& password :
       {std::optional<std::string>("wrong"), std::optional<std::string>()}) {
    const ExtractResult result = run(archive, {}, password);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_TRUE(result.failures[0].entry.empty());
    EXPECT_EQ(result.failures[0].kind, ErrorKind::wrong_password) << result.failures[0].message;
  }
  // Shows that the archive itself is good, so the failures above came from the password.
  EXPECT_TRUE(run(archive, {}, std::string("right")).complete);
}

TEST_F(Extractor, UnsupportedMethodIsNamedWithTheFile) {
  if (!have_tool()) return;
  const fs::path archive = sample("-m0=Deflate64");
  const ExtractResult result = run(archive, {});
  EXPECT_FALSE(result.complete);
  ASSERT_FALSE(result.failures.empty());
  EXPECT_EQ(result.failures[0].kind, ErrorKind::unsupported);
  EXPECT_FALSE(result.failures[0].entry.empty());
  std::string message = result.failures[0].message;
  // Folds case so that the spelling of the method name does not matter. The cast is needed because
  // toupper is undefined for negative char values.
  for (char& c : message) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_NE(message.find("DEFLATE64"), std::string::npos) << result.failures[0].message;
  // Entries without data are still made.
  EXPECT_TRUE(files_->exists("C:\\out\\empty.txt"));
}

}  // namespace
}  // namespace jev::archive::test
