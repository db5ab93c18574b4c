// Files and directories with Chinese names through the Windows backend: create, write, read,
// list, attributes, copy, rename, replace, sharing, 64-bit sizes, times, free space.
#include <algorithm>
#include <memory>
#include <vector>

#include "conformance.h"

namespace jev::conformance {
namespace {

using namespace jev::platform;

// Puts the file part of the backend to work on real files under k_base and reports the outcomes to
// the Checker. The groups share the disk as their state, so their order matters: the first makes
// the folders and k_chinese_file, the second copies and renames that file, and the third needs the
// base folder. Small helpers turn opening and reading into one comparable text: a file that cannot
// be opened or read in full yields a marker, which fails the comparison instead of stopping the
// run.
std::string read_all(FileSystem& fs, const std::string& path) {
  auto f = fs.open(path, Access::read, Share::read, Disposition::open_existing);
  if (!f) return "<cannot open>";
  // A negative size becomes 0 here, because the cast to size_t would turn it into a huge length.
  std::string text(static_cast<std::size_t>(std::max<std::int64_t>(f->size(), 0)), '\0');
  std::int64_t got = f->read(text.data(), text.size());
  return got == static_cast<std::int64_t>(text.size()) ? text : "<short read>";
}

bool write_all(FileSystem& fs, const std::string& path, const std::string& text) {
  auto f = fs.open(path, Access::write, Share::none, Disposition::create_always);
  return f && f->write(text.data(), text.size());
}

// The result points into `entries`, so the caller must keep that vector alive. Names are compared
// byte for byte in GBK, case included.
const DirEntry* find_entry(const std::vector<DirEntry>& entries, const std::string& name) {
  for (const auto& e : entries) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

void chinese_names(FileSystem& fs, Checker& c) {
  const std::string dir = k_base + "\\" + k_chinese_dir;
  const std::string file = dir + "\\" + k_chinese_file;
  // The file read at the end of this function is not written by the program, so the folder may
  // already exist and creating it must still succeed.
  c.check(fs.create_directory(k_base), "create base directory");
  c.check(fs.create_directory(dir) && fs.is_directory(dir), "create Chinese directory");
  c.check(fs.create_directory(dir), "create existing directory is true");
  c.check(write_all(fs, file, k_content), "write Chinese file");
  c.check(read_all(fs, file) == k_content, "read Chinese file back");
  auto entries = fs.list_directory(dir);
  const DirEntry* e = find_entry(entries, k_chinese_file);
  c.check(e && !e->is_directory && e->size == k_content.size(), "list Chinese directory");
  // The name is the bytes 81 5C followed by ".txt". Code that looks for '\' byte by byte would
  // split it after 81 and search for a folder.
  c.check(write_all(fs, k_base + "\\" + k_trail_5c, "5c"), "name with 0x5C trail byte");
  auto base_entries = fs.list_directory(k_base);
  c.check(find_entry(base_entries, k_trail_5c) != nullptr, "list name with 0x5C trail byte");
  c.check(find_entry(base_entries, k_chinese_dir) &&
              find_entry(base_entries, k_chinese_dir)->is_directory,
          "list shows the Chinese directory");
  c.check(read_all(fs, k_base + "\\" + k_from_linux) == "from linux",
          "read file made on Linux with a UTF-8 name");
}

void copy_move_attributes(FileSystem& fs, Checker& c) {
  const std::string dir = k_base + "\\" + k_chinese_dir;
  const std::string copy = dir + "\\" + k_copy;
  const std::string renamed = dir + "\\" + k_renamed;
  c.check(fs.copy_file(dir + "\\" + k_chinese_file, copy), "copy file");
  // Read-only is what makes the delete below fail. The read-back masks the two bits because the
  // system may set others, such as the archive bit.
  c.check(fs.set_attributes(copy, k_attr_readonly | k_attr_hidden), "set attributes");
  auto attrs = fs.get_attributes(copy);
  c.check(
      attrs && (*attrs & (k_attr_readonly | k_attr_hidden)) == (k_attr_readonly | k_attr_hidden),
      "read attributes back");
  // The delete has its own statement, so the error code used twice in the check is the one it
  // left.
  bool refused = !fs.remove_file(copy);
  c.check(refused && fs.last_error() == k_error_access_denied, "read-only file is not deleted",
          std::to_string(fs.last_error()));
  // The file becomes the target of replace_file below, which Windows refuses for a read-only
  // target.
  c.check(fs.set_attributes(copy, k_attr_normal), "clear attributes");
  c.check(fs.move_file(copy, renamed) && fs.exists(renamed) && !fs.exists(copy), "rename file");
  c.check(!fs.move_file(renamed, dir + "\\" + k_chinese_file), "rename onto existing fails");
  const std::string fresh = dir + "\\" + k_chinese_file + ".tmp";
  c.check(write_all(fs, fresh, "fresh") && fs.replace_file(fresh, renamed) &&
              read_all(fs, renamed) == "fresh" && !fs.exists(fresh),
          "replace an existing file");
  // A target open elsewhere stays. (A read-only target: Windows refuses, Wine replaces it; the
  // extraction clears the attribute first either way.)
  {
    // Share::read does not let others delete or write the file, so the replacement must fail while
    // `held` lives. The closing brace releases it for the steps that follow.
    auto held = fs.open(renamed, Access::read, Share::read, Disposition::open_existing);
    c.check(held && write_all(fs, fresh, "fresher") && !fs.replace_file(fresh, renamed),
            "file in use is not replaced", std::to_string(fs.last_error()));
  }
  // "fresh" rather than "fresher" proves the target was untouched. The refused source is still
  // there and is removed here.
  c.check(read_all(fs, renamed) == "fresh" && fs.remove_file(fresh), "file in use kept");
  // The folder still holds k_chinese_file and k_renamed; 145 is the Windows error for a directory
  // that is not empty.
  c.check(!fs.remove_directory(dir) && fs.last_error() == 145, "non-empty directory stays",
          std::to_string(fs.last_error()));
  c.check(fs.set_times(renamed, k_known_time, k_known_time, k_known_time), "set file times");
  c.check(!fs.exists(k_base + "\\missing.txt"), "missing file does not exist");
  c.check(!fs.get_attributes(k_base + "\\missing.txt") && fs.last_error() == k_error_file_not_found,
          "attributes of a missing file", std::to_string(fs.last_error()));
}

void handles(FileSystem& fs, Checker& c) {
  const std::string path = k_base + "\\share.bin";
  auto first = fs.open(path, Access::read_write, Share::none, Disposition::create_always);
  c.check(first != nullptr, "open exclusive");
  // This open offers full sharing and is still refused, because `first` shares nothing.
  auto second = fs.open(path, Access::read, Share::read_write, Disposition::open_existing);
  c.check(!second && fs.last_error() == k_error_sharing_violation, "second open is refused",
          std::to_string(fs.last_error()));
  // 5 GiB is 5368709120, which cut to 32 bits would be 1073741824. One byte written there makes
  // the size 5368709121.
  const std::int64_t past_4g = std::int64_t{5} << 30;
  bool big = first && first->seek(past_4g, SeekFrom::begin) && first->write("x", 1);
  c.check(big && first->size() == past_4g + 1 && first->tell() == past_4g + 1,
          "64-bit positions and sizes");
  c.check(first && first->seek(1, SeekFrom::begin) && first->truncate_here() && first->size() == 1,
          "truncate at the position");
  first.reset();
  c.check(fs.remove_file(path), "remove after close");
  // open_always may create the file but not the folder "no", hence path not found rather than file
  // not found.
  auto missing =
      fs.open(k_base + "\\no\\such.txt", Access::read, Share::read, Disposition::open_always);
  c.check(!missing && fs.last_error() == k_error_path_not_found, "missing folder is reported",
          std::to_string(fs.last_error()));
  auto space = fs.free_space(k_base + "\\not\\yet\\made");
  c.check(space && *space > 0, "free space of a folder still to be made");
  std::string temp = fs.temp_folder();
  c.check(!temp.empty() && temp.back() == '\\' && fs.is_directory(temp), "temp folder", temp);
}

}  // namespace

void file_checks(Platform& p, Checker& c) {
  chinese_names(p.files, c);
  copy_move_attributes(p.files, c);
  handles(p.files, c);
}

}  // namespace jev::conformance
