// An open file of the fake backend (a POSIX descriptor) and the table of open files that lets
// the fake refuse opens and deletions the way Windows sharing rules do.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/platform.h"

namespace jev::platform::fake {

struct OpenTable {
  struct Entry {
    bool reads = false;
    bool writes = false;
    Share share = Share::none;
  };
  // True when an open with these rights and sharing fits every open already made of `key`.
  bool compatible(const std::string& key, bool reads, bool writes, Share share) const;
  int add(const std::string& key, Entry entry);
  void remove(int id);
  bool is_open(const std::string& key) const;

  std::map<int, std::pair<std::string, Entry>> entries;
  std::set<std::string> locked;  // held by "another process"
  int next_id = 1;
  std::optional<std::uint64_t> write_budget;  // bytes writes may still put down; unset: no limit
  std::uint32_t last_error = 0;               // of the file system and its open files
};

bool access_reads(Access access);
bool access_writes(Access access);

class FakeFile : public File {
 public:
  // Takes ownership of `fd`; leaves `table` entry `id` when destroyed.
  FakeFile(int fd, bool reads, bool writes, std::shared_ptr<OpenTable> table, int id);
  ~FakeFile() override;
  FakeFile(const FakeFile&) = delete;
  FakeFile& operator=(const FakeFile&) = delete;

  std::int64_t read(void* out, std::size_t count) override;
  bool write(const void* data, std::size_t count) override;
  bool seek(std::int64_t offset, SeekFrom from) override;
  std::int64_t tell() override;
  std::int64_t size() override;
  bool truncate_here() override;
  bool flush() override;
  bool set_times(std::optional<std::uint64_t> created, std::optional<std::uint64_t> accessed,
                 std::optional<std::uint64_t> modified) override;

  // Where set_times records the times (the file system's table for this file); unset: the
  // file cannot take them (opened without write access).
  std::function<void(std::optional<std::uint64_t> created, std::optional<std::uint64_t> accessed,
                     std::optional<std::uint64_t> modified)>
      times_sink;

 private:
  int fd_;
  bool reads_;
  bool writes_;
  std::shared_ptr<OpenTable> table_;
  int id_;
};

}  // namespace jev::platform::fake
