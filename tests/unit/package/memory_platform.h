// In-memory file system and system facts for the package tests: files are byte vectors keyed
// by path, sleeps are counted instead of slept, and writes or opens can be made to fail.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "package/file_handle.h"

namespace jev::package::testing {

using platform::Bytes;

// Stands in for the platform's files, system facts and message pump without touching the host. The
// file system maps exact path strings to shared byte vectors, and each file it opens works on such
// a vector with a position of its own. Writes are therefore visible at once to other open files
// and to get(). The files also point back at counters in the file system, which must outlive them.
class MemoryFile : public platform::File {
 public:
  MemoryFile(std::shared_ptr<Bytes> data, int* failing_writes, std::int64_t* bytes_read)
      : data_(std::move(data)), failing_writes_(failing_writes), bytes_read_(bytes_read) {}
  std::int64_t read(void* out, std::size_t count) override {
    // A seek may leave the position past the end. Returning here also keeps the unsigned
    // subtraction below from wrapping to a huge count.
    if (pos_ >= data_->size()) return 0;
    std::size_t n = std::min(count, data_->size() - pos_);
    std::memcpy(out, data_->data() + pos_, n);
    pos_ += n;
    *bytes_read_ += static_cast<std::int64_t>(n);
    return static_cast<std::int64_t>(n);
  }
  // A failing write of 5 bytes stores 2 and moves the position by 2, so callers meet a partly
  // written file as well as the false result.
  bool write(const void* data, std::size_t count) override {
    if (*failing_writes_ > 0) {
      --*failing_writes_;
      // A failed write that still put half of its bytes down.
      count /= 2;
      put(data, count);
      return false;
    }
    put(data, count);
    return true;
  }
  bool seek(std::int64_t offset, platform::SeekFrom from) override {
    std::int64_t base = from == platform::SeekFrom::begin     ? 0
                        : from == platform::SeekFrom::current ? static_cast<std::int64_t>(pos_)
                                                              : size();
    // A target before the start is refused with the position unchanged. One past the end is
    // accepted and changes no data until a write or truncate.
    if (base + offset < 0) return false;
    pos_ = static_cast<std::size_t>(base + offset);
    return true;
  }
  std::int64_t tell() override { return static_cast<std::int64_t>(pos_); }
  std::int64_t size() override { return static_cast<std::int64_t>(data_->size()); }
  bool truncate_here() override {
    // Cuts the data at the position, or grows it with zeros when the position is past the end.
    data_->resize(pos_);
    return true;
  }
  bool flush() override { return true; }

 private:
  void put(const void* data, std::size_t count) {
    // Fills a gap left by a seek with zeros: with 3 bytes stored, position 5 and 2 new bytes, the
    // size becomes 7 and bytes 3 and 4 are zero.
    if (data_->size() < pos_ + count) data_->resize(pos_ + count, 0);
    if (count) std::memcpy(data_->data() + pos_, data, count);
    pos_ += count;
  }
  std::shared_ptr<Bytes> data_;
  int* failing_writes_;
  std::int64_t* bytes_read_;
  std::size_t pos_ = 0;
};

class MemoryFileSystem : public platform::FileSystem {
 public:
  std::map<std::string, std::shared_ptr<Bytes>> files;
  std::map<std::string, bool> dirs;
  int failing_writes = 0;       // the next N writes fail half-way
  int failing_opens = 0;        // the next N opens fail
  std::int64_t bytes_read = 0;  // by every file opened here
  // Every open of a path in this map reads size 0 the first N times.
  std::map<std::string, int> empty_opens;
  std::vector<std::pair<platform::Access, platform::Share>> opens;

  void put(const std::string& path, const std::string& bytes) {
    // Installs a new vector instead of changing the old one, so a file that is already open keeps
    // its former bytes.
    files[path] = std::make_shared<Bytes>(bytes.begin(), bytes.end());
  }
  std::string get(const std::string& path) const {
    auto it = files.find(path);
    // A missing file and an empty one both give an empty string; use exists() to tell them apart.
    return it == files.end() ? std::string() : std::string(it->second->begin(), it->second->end());
  }

  std::unique_ptr<platform::File> open(const std::string& path, platform::Access access,
                                       platform::Share share,
                                       platform::Disposition disposition) override {
    opens.emplace_back(access, share);
    if (failing_opens > 0) {
      --failing_opens;
      return nullptr;
    }
    auto it = files.find(path);
    if (disposition == platform::Disposition::create_new && it != files.end()) return nullptr;
    if (disposition == platform::Disposition::create_always || it == files.end()) {
      if (disposition == platform::Disposition::open_existing) return nullptr;
      files[path] = std::make_shared<Bytes>();
      it = files.find(path);
    }
    if (auto e = empty_opens.find(path); e != empty_opens.end() && e->second > 0) {
      --e->second;
      return std::make_unique<MemoryFile>(std::make_shared<Bytes>(), &failing_writes, &bytes_read);
    }
    return std::make_unique<MemoryFile>(it->second, &failing_writes, &bytes_read);
  }
  bool exists(const std::string& path) override {
    return files.count(path) > 0 || dirs.count(path) > 0;
  }
  bool is_directory(const std::string& path) override { return dirs.count(path) > 0; }
  bool create_directory(const std::string& path) override {
    dirs[path] = true;
    return true;
  }
  bool remove_file(const std::string& path) override { return files.erase(path) > 0; }
  bool remove_directory(const std::string& path) override { return dirs.erase(path) > 0; }
  bool move_file(const std::string&, const std::string&) override { return false; }
  bool copy_file(const std::string&, const std::string&) override { return false; }
  bool replace_file(const std::string& from, const std::string& to) override {
    auto it = files.find(from);
    if (it == files.end() || dirs.count(to)) return false;
    auto data = it->second;
    files.erase(it);
    files[to] = std::move(data);
    return true;
  }
  std::vector<platform::DirEntry> list_directory(const std::string& path) override {
    std::vector<platform::DirEntry> out;
    std::string prefix = path;
    if (!prefix.empty() && prefix.back() != '\\') prefix += '\\';
    for (auto& [name, data] : files) {
      if (name.rfind(prefix, 0) == 0 && name.find('\\', prefix.size()) == std::string::npos) {
        out.push_back({name.substr(prefix.size()), false, data->size(), 0});
      }
    }
    for (auto& [name, unused] : dirs) {
      if (name.size() > prefix.size() && name.rfind(prefix, 0) == 0 &&
          name.find('\\', prefix.size()) == std::string::npos) {
        out.push_back({name.substr(prefix.size()), true, 0, 0});
      }
    }
    return out;
  }
  std::optional<std::uint32_t> get_attributes(const std::string&) override { return {}; }
  bool set_attributes(const std::string&, std::uint32_t) override { return false; }
  bool set_times(const std::string&, std::optional<std::uint64_t>, std::optional<std::uint64_t>,
                 std::optional<std::uint64_t>) override {
    return false;
  }
  std::optional<std::uint64_t> free_space(const std::string&) override { return {}; }
  std::string temp_folder() override { return "C:\\Temp\\"; }
  std::uint32_t last_error() override { return 0; }
};

class FakeSystem : public platform::System {
 public:
  // Stands still until a test changes it, also across sleeps.
  std::uint32_t ticks = 0x1000;
  int sleeps = 0;
  // Keyed by type, a slash and the id, such as "KEY/250"; an absent key reads as empty bytes.
  std::map<std::string, Bytes> resources;

  std::optional<std::string> environment(const std::string&) override { return {}; }
  std::string special_folder(int) override { return {}; }
  std::string windows_directory() override { return "C:\\Windows"; }
  std::string user_name() override { return "user"; }
  platform::WindowsVersion version() override { return {6, 1}; }
  bool is_64bit_windows() override { return true; }
  bool is_64bit_process() override { return true; }
  std::uint32_t tick_count() override { return ticks; }
  void sleep_ms(std::uint32_t) override { ++sleeps; }
  std::string own_path() override { return "C:\\Run\\setup.exe"; }
  std::string own_command_line() override { return "\"C:\\Run\\setup.exe\""; }
  Bytes own_resource(const std::string& type, int id) override {
    auto it = resources.find(type + "/" + std::to_string(id));
    return it == resources.end() ? Bytes{} : it->second;
  }
  // The function may not return, so a test that gets here ends the whole test program.
  [[noreturn]] void exit_process(int) override { std::abort(); }
};

class CountingPump : public platform::MessagePump {
 public:
  int pumped = 0;
  void pump_pending() override { ++pumped; }
};

}  // namespace jev::package::testing
