// A failed or stopped extraction never harms what was there before: every target is written
// under a temporary name and replaces the earlier file only once its data checked out. Each
// failure (wrong password, damaged data, full disk, a file in use, the caller's stop, an
// exception out of the progress report) runs into an empty destination and into one holding an
// earlier copy of every file; afterwards each file holds either its earlier or its complete new
// contents, the failed ones their earlier contents (or nothing), and no temporary file is left.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <set>

#include "archive/extractor.h"
#include "unit/archive/archive_test_support.h"

namespace jev::archive::test {
namespace {

using Tree = std::map<std::string, std::string>;

class ExtractSafety : public ArchiveTest {
 protected:
  // a.txt, dir/b.txt, Other/d.bin (3 MB, written in several pieces), empty.txt
  fs::path sample(const std::string& switches) {
    const fs::path source = work_ / "src";
    fs::remove_all(source);
    write_host_file(source / "a.txt", "a");
    write_host_file(source / "dir" / "b.txt", "b");
    write_host_file(source / "Other" / "d.bin", random_bytes(3000000, 9));
    write_host_file(source / "empty.txt", "");
    return make_archive(source, "sample.7z", switches);
  }

  static ExtractOptions out() {
    ExtractOptions options;
    options.destination = "C:\\out";
    return options;
  }

  Tree out_tree() { return host_tree(files_->host_path("C:\\out")); }

  // An earlier copy of every file of `fresh` in C:\out.
  Tree put_earlier_files(const Tree& fresh) {
    Tree earlier;
    for (const auto& [name, bytes] : fresh) {
      if (name.back() == '/') continue;
      std::string path = "C:\\out\\" + name;
      for (char& c : path) {
        if (c == '/') c = '\\';
      }
      earlier[name] = "earlier " + name;
      files_->write_text(path, earlier[name]);
    }
    return earlier;
  }

  // Each file is whole (its earlier or its new contents), a failed one is not new, no file
  // went missing and nothing else (a temporary file) is there.
  void expect_no_harm(const Tree& earlier, const Tree& fresh, const ExtractResult& result,
                      const std::string& what) {
    std::set<std::string> failed;
    for (const EntryFailure& f : result.failures) failed.insert(f.entry);
    const Tree got = out_tree();
    for (const auto& [name, bytes] : got) {
      if (name.back() == '/') continue;
      const auto old = earlier.find(name);
      const auto now = fresh.find(name);
      if (old != earlier.end() && old->second == bytes) continue;
      if (now == fresh.end() || now->second != bytes) {
        ADD_FAILURE() << what << ": " << name << " is neither the earlier nor the new file";
      } else if (failed.count(name)) {
        ADD_FAILURE() << what << ": " << name << " failed but was replaced";
      }
    }
    for (const auto& [name, bytes] : earlier) {
      EXPECT_TRUE(got.count(name)) << what << ": earlier " << name << " was removed";
    }
    for (const std::string& name : failed) {
      if (!earlier.count(name)) {
        EXPECT_FALSE(got.count(name)) << what << ": " << name << " left";
      }
    }
  }
};

TEST_F(ExtractSafety, FailuresLeaveEarlierFilesAndNoHalfOrTemporaryFiles) {
  if (!have_tool()) return;
  struct Case {
    const char* what;
    std::string switches;
    std::optional<std::string> password;
    ErrorKind kind;  // of the first failure
    std::function<void(platform::fake::FakeFileSystem&, const fs::path&)> arrange;
    std::function<bool(const ProgressReport&)> progress;
    bool with_earlier_files_only = false;
  };
  auto d_bin_reports = std::make_shared<int>(0);
  auto on_d_bin = [d_bin_reports](const ProgressReport& r) {
    return r.file_name.find("d.bin") != std::string::npos && ++*d_bin_reports == 2;
  };
  const Case cases[] = {
      {"wrong password", "-m0=LZMA2 -pright", std::string("wrong"), ErrorKind::wrong_password,
       nullptr, nullptr, false},
      {"no password", "-m0=LZMA2 -ms=off -pright", std::nullopt, ErrorKind::wrong_password, nullptr,
       nullptr, false},
      {"damaged block", "-m0=Copy", std::nullopt, ErrorKind::crc_mismatch,
       [](platform::fake::FakeFileSystem&, const fs::path& archive) {
         // Flip bytes inside the stored data of d.bin.
         std::string bytes = read_host_file(archive);
         const std::string d = random_bytes(3000000, 9);
         const std::size_t at = bytes.find(d.substr(2500000, 64));
         ASSERT_NE(at, std::string::npos);
         bytes[at + 10] = static_cast<char>(bytes[at + 10] ^ 0x55);
         write_host_file(archive, bytes);
       },
       nullptr, false},
      {"disk full", "-m0=LZMA2", std::nullopt, ErrorKind::write_error,
       [](platform::fake::FakeFileSystem& f, const fs::path&) { f.set_write_limit(1500000); },
       nullptr, false},
      {"file in use", "-m0=LZMA2", std::nullopt, ErrorKind::write_error,
       [](platform::fake::FakeFileSystem& f, const fs::path&) {
         f.lock("C:\\out\\Other\\d.bin", true);
       },
       nullptr, true},
      {"caller's stop", "-m0=LZMA2", std::nullopt, ErrorKind::none, nullptr,
       [on_d_bin](const ProgressReport& r) { return !on_d_bin(r); }, false},
      {"exception from the report", "-m0=LZMA2", std::nullopt, ErrorKind::damaged, nullptr,
       [on_d_bin](const ProgressReport& r) {
         if (on_d_bin(r)) throw std::bad_alloc();
         return true;
       },
       false},
  };
  for (const Case& c : cases) {
    const fs::path archive = sample(c.switches);
    const bool encrypted = c.switches.find("-pright") != std::string::npos;
    const Tree fresh = host_tree(reference_extract(archive, encrypted ? "-pright" : ""));
    if (c.arrange) c.arrange(*files_, archive);
    for (const bool with_earlier : {false, true}) {
      if (c.with_earlier_files_only && !with_earlier) continue;
      const std::string what = std::string(c.what) + (with_earlier ? " over earlier files" : "");
      fs::remove_all(files_->host_path("C:\\out"));
      const Tree earlier = with_earlier ? put_earlier_files(fresh) : Tree{};
      *d_bin_reports = 0;
      const ExtractResult result =
          extract_file(*files_, windows_path(archive), out(), c.password, c.progress);
      EXPECT_FALSE(result.complete) << what;
      if (c.kind != ErrorKind::none) {
        ASSERT_FALSE(result.failures.empty()) << what;
        EXPECT_EQ(result.failures[0].kind, c.kind) << what << ": " << result.failures[0].message;
      }
      expect_no_harm(earlier, fresh, result, what);
      EXPECT_EQ(files_->open_file_count(), 0u) << what;
    }
    files_->set_write_limit(std::nullopt);
    files_->lock("C:\\out\\Other\\d.bin", false);
  }
}

TEST_F(ExtractSafety, FailedFileIsNamedWithItsPath) {
  if (!have_tool()) return;
  const fs::path archive = sample("-m0=LZMA2");
  files_->set_write_limit(1500000);
  const ExtractResult write_failed = extract_file(*files_, windows_path(archive), out(), {}, {});
  files_->set_write_limit(std::nullopt);
  ASSERT_FALSE(write_failed.failures.empty());
  EXPECT_EQ(write_failed.failures[0].entry, "Other/d.bin");
  EXPECT_EQ(write_failed.failures[0].os_error, platform::k_error_disk_full);

  files_->write_text("C:\\out\\Other\\d.bin", "in use");
  files_->lock("C:\\out\\Other\\d.bin", true);
  const ExtractResult in_use = extract_file(*files_, windows_path(archive), out(), {}, {});
  files_->lock("C:\\out\\Other\\d.bin", false);
  ASSERT_FALSE(in_use.failures.empty());
  EXPECT_TRUE(in_use.stopped);
  EXPECT_EQ(in_use.failures[0].entry, "Other/d.bin");
  EXPECT_NE(in_use.failures[0].message.find("C:\\out\\Other\\d.bin"), std::string::npos);
  EXPECT_EQ(in_use.failures[0].os_error, platform::k_error_sharing_violation);
}

TEST_F(ExtractSafety, ReadOnlyEarlierFileIsReplacedAndGetsTheStoredAttributes) {
  if (!have_tool()) return;
  const fs::path source = work_ / "src";
  write_host_file(source / "ro.txt", "new");
  const fs::path archive = make_archive(source, "ro.7z", "-m0=Copy");
  files_->write_text("C:\\out\\ro.txt", "earlier");
  files_->set_attributes("C:\\out\\ro.txt", platform::k_attr_readonly | platform::k_attr_hidden);
  const ExtractResult result = extract_file(*files_, windows_path(archive), out(), {}, {});
  EXPECT_TRUE(result.complete) << result.first_failure().message;
  EXPECT_EQ(files_->read_text("C:\\out\\ro.txt"), "new");
  EXPECT_EQ(files_->get_attributes("C:\\out\\ro.txt"), platform::k_attr_archive);
  EXPECT_EQ(out_tree().size(), 1u);
}

// Links planted in the destination (a junction to another folder, a link to another file) are
// never written through: the entries they would take elsewhere fail as unsafe paths, and the
// rest extract, also after refused data in the same solid block and with decoding threads. The
// destination itself may be a link.
TEST_F(ExtractSafety, NothingIsWrittenThroughALinkInTheDestination) {
  if (!have_tool()) return;
  const fs::path source = work_ / "links";
  write_host_file(source / "link" / "x.txt", text_bytes(300000, 1));
  write_host_file(source / "link" / "new" / "y.txt", "y");
  fs::create_directories(source / "link" / "empty");
  write_host_file(source / "file.txt", text_bytes(200000, 2));
  write_host_file(source / "real" / "deep" / "z.txt", "z");
  write_host_file(source / "real" / "ok2.txt", text_bytes(100000, 3));
  write_host_file(source / "ok1.txt", text_bytes(100000, 4));
  const fs::path archive = make_archive(source, "links.7z", "-m0=LZMA2 -ms=on");
  const Tree fresh = host_tree(reference_extract(archive));
  // 7zz stores the directories too: link, link/new and real/deep go through links as well.
  const std::set<std::string> refused = {"link",           "link/x.txt",     "link/new",
                                         "link/new/y.txt", "link/empty",     "file.txt",
                                         "real/deep",      "real/deep/z.txt"};
  for (const bool staged : {false, true}) {
    for (const unsigned threads : {1u, 2u}) {
      SCOPED_TRACE(std::string(staged ? "staged" : "in place") + ", threads " +
                   std::to_string(threads));
      fs::remove_all(files_->host_path("C:\\victim"));
      fs::remove_all(files_->host_path("C:\\out"));
      fs::remove_all(files_->host_path("C:\\chosen"));
      files_->write_text("C:\\victim\\x.txt", "victim's own");
      files_->write_text("C:\\victim\\target.txt", "victim's target");
      files_->make_directories("C:\\out\\real");
      const Tree victim = host_tree(files_->host_path("C:\\victim"));
      fs::create_directory_symlink(files_->host_path("C:\\victim"),
                                   files_->host_path("C:\\out\\link"));
      fs::create_directory_symlink(files_->host_path("C:\\victim"),
                                   files_->host_path("C:\\out\\real\\deep"));
      fs::create_symlink(files_->host_path("C:\\victim\\target.txt"),
                         files_->host_path("C:\\out\\file.txt"));
      // The user's own choice of destination is a link to C:\out.
      fs::create_directory_symlink(files_->host_path("C:\\out"), files_->host_path("C:\\chosen"));

      ExtractOptions options;
      options.destination = "C:\\chosen";
      options.staged = staged;
      options.threads = threads;
      const ExtractResult result = extract_file(*files_, windows_path(archive), options, {}, {});
      EXPECT_FALSE(result.complete);
      EXPECT_FALSE(result.stopped);
      std::set<std::string> failed;
      for (const EntryFailure& f : result.failures) {
        EXPECT_EQ(f.kind, ErrorKind::unsafe_path) << f.entry << ": " << f.message;
        failed.insert(f.entry);
      }
      EXPECT_EQ(failed, refused);
      EXPECT_EQ(host_tree(files_->host_path("C:\\victim")), victim);
      for (const char* link : {"C:\\out\\link", "C:\\out\\real\\deep", "C:\\out\\file.txt"}) {
        EXPECT_TRUE(fs::is_symlink(files_->host_path(link))) << link;
      }
      if (staged) {
        // A failed staged run takes its files away again.
        EXPECT_TRUE(result.staged.empty());
        for (const auto& [name, bytes] : out_tree()) {
          EXPECT_EQ(name.find("~jx"), std::string::npos) << name;
        }
        continue;
      }
      EXPECT_TRUE(files_->read_text("C:\\out\\ok1.txt") == fresh.at("ok1.txt"));
      EXPECT_TRUE(files_->read_text("C:\\out\\real\\ok2.txt") == fresh.at("real/ok2.txt"));
    }
  }
}

}  // namespace
}  // namespace jev::archive::test
