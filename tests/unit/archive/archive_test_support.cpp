// Helpers shared by the archive tests.
#include "unit/archive/archive_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "common/crc32.h"

namespace jev::archive::test {

// Drives the 7zz command through the shell and gives each test a host directory of its own that
// also backs the fake Windows file system. SetUp makes root_, files_ and work_ in that order, and
// the other fixture methods build their paths on them. Archives are packed from host files and
// then handed to the engine under the name windows_path gives, while host_tree and tree_difference
// reduce two extracted directories to a list of differences. The tool's path is empty when 7zz is
// not found, so have_tool has to pass before a command is built.
std::string seven_zip_tool() {
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    const std::string path = std::string(dir) + "7zz";
    if (fs::exists(path)) return path;
  }
  return {};
}

int run_shell(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  // A shell ended by a signal gives -1, which lies outside the 0 to 255 of real exit statuses.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

void write_host_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_host_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::map<std::string, std::string> host_tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  // A missing root counts as an empty tree, so an extraction that made nothing shows up as missing
  // names instead of an exception.
  if (!fs::exists(root)) return tree;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(item.path(), root).generic_string();
    if (item.is_directory()) {
      // The trailing slash keeps an empty directory apart from an empty file of the same name.
      tree[name + "/"] = "";
    } else {
      tree[name] = read_host_file(item.path());
    }
  }
  return tree;
}

std::string tree_difference(const std::map<std::string, std::string>& got,
                            const std::map<std::string, std::string>& want) {
  std::string diff;
  for (const auto& [name, bytes] : want) {
    const auto it = got.find(name);
    if (it == got.end()) {
      diff += "missing " + name + "\n";
    } else if (it->second != bytes) {
      diff += "differs " + name + "\n";
    }
  }
  for (const auto& [name, bytes] : got) {
    if (!want.count(name)) diff += "extra " + name + "\n";
  }
  return diff;
}

void reseal(std::string& bytes) {
  const auto put_le = [&bytes](std::size_t at, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  };
  std::uint64_t offset = 0, size = 0;
  // Both numbers are little-endian, so the loop starts at the highest byte: 0x34 at 12 and 0x12 at
  // 13 give 0x1234. The cast to unsigned char stops a byte from 0x80 up from being sign-extended
  // over the higher bits.
  for (int i = 7; i >= 0; --i) {
    offset = offset << 8 | static_cast<unsigned char>(bytes[12 + i]);
    size = size << 8 | static_cast<unsigned char>(bytes[20 + i]);
  }
  // The header's offset counts from the end of the 32-byte start header.
  put_le(28, common::crc32(bytes.data() + 32 + offset, size), 4);
  // This has to come last: the 20 bytes from 12 to 31 include the header CRC written just above.
  put_le(8, common::crc32(bytes.data() + 12, 20), 4);
}

std::string renamed_entry(std::string bytes, const std::string& from, const std::string& to) {
  std::string stored;
  for (char c : from) stored += std::string{c, '\0'};
  // Names are in the header, at the end of the archive.
  const std::size_t at = bytes.rfind(stored);
  EXPECT_NE(at, std::string::npos) << from;
  EXPECT_EQ(from.size(), to.size());
  // The expectations above do not end the function, so the same conditions are tested again before
  // anything is written.
  if (at == std::string::npos || from.size() != to.size()) return bytes;
  // Names are UTF-16LE, so only the low byte of each pair changes and the zero high bytes stay.
  for (std::size_t i = 0; i < to.size(); ++i) bytes[at + 2 * i] = to[i];
  reseal(bytes);
  return bytes;
}

std::string text_bytes(std::size_t size, std::uint32_t seed) {
  static const char* words[] = {"setup ", "archive ",  "install ",          "folder ",
                                "data ",  "value\r\n", "\xD6\xD0\xCE\xC4 ", "0123 "};
  std::mt19937 rng(seed);
  std::string out;
  while (out.size() < size) out += words[rng() % 8];
  out.resize(size);
  return out;
}

std::string random_bytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::string out(size, '\0');
  // The same seed and size give the same bytes again, which lets a test find a file's data inside
  // a stored archive.
  for (char& c : out) c = static_cast<char>(rng());
  return out;
}

void ArchiveTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Parameterised tests have a "/" in both names: one folder level, so that it goes as a whole.
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  std::replace(name.begin(), name.end(), '/', '_');
  root_ = fs::temp_directory_path() / ("jev_archive_" + std::to_string(::getpid()) + "_" + name);
  // An earlier run with the same process id may have left its files here.
  fs::remove_all(root_);
  fs::create_directories(root_);
  files_ = std::make_unique<platform::fake::FakeFileSystem>(root_);
  work_ = files_->host_path("C:\\work");
  fs::create_directories(work_);
}

void ArchiveTest::TearDown() {
  files_.reset();
  // With an error code, a directory that cannot be removed does not throw out of TearDown.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

bool ArchiveTest::have_tool() {
  if (seven_zip_tool().empty()) {
    ADD_FAILURE() << "7zz is not installed: the archive tests need it (apt-get install 7zip)";
    return false;
  }
  return true;
}

fs::path ArchiveTest::make_archive(const fs::path& source, const std::string& name,
                                   const std::string& switches) {
  const fs::path archive = work_ / name;
  // 7zz a adds to an archive that exists, so entries of an earlier one would stay in it.
  fs::remove(archive);
  add_to_archive(source, archive, switches);
  return archive;
}

void ArchiveTest::add_to_archive(const fs::path& source, const fs::path& archive,
                                 const std::string& switches) {
  // Running inside the source with "." stores names relative to it. The switches stay unquoted so
  // that the shell splits them into separate arguments.
  const std::string command = "cd " + quoted(source.string()) + " && " + seven_zip_tool() + " a " +
                              switches + " " + quoted(archive.string()) + " .";
  EXPECT_EQ(run_shell(command), 0) << command;
}

fs::path ArchiveTest::reference_extract(const fs::path& archive, const std::string& switches) {
  const fs::path out = root_ / "reference" / archive.filename();
  fs::remove_all(out);
  fs::create_directories(out);
  const std::string command = seven_zip_tool() + " x -y " + switches + " -o" +
                              quoted(out.string()) + " " + quoted(archive.string());
  EXPECT_EQ(run_shell(command), 0) << command;
  return out;
}

std::string ArchiveTest::windows_path(const fs::path& host) const {
  // The host path has to lie below ROOT/C, or the relative path would begin with "..".
  std::string relative = fs::relative(host, root_ / "C").generic_string();
  for (char& c : relative) {
    if (c == '/') c = '\\';
  }
  return "C:\\" + relative;
}

}  // namespace jev::archive::test
