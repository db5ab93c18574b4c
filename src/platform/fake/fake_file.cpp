// Open files of the fake backend: reads and writes go to the real file under the test root;
// rights are checked as Windows checks them (a file opened for reading cannot be written).
#include "platform/fake/fake_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jev::platform::fake {
namespace {

// Keeps the list of open files and wraps one POSIX descriptor per open. An opener asks
// OpenTable::compatible first, then adds an entry whose id it gives to the FakeFile; the
// destructor closes the descriptor and removes that entry, so the path counts as open for as long
// as the handle lives. The table is shared with the handles because it also carries the write
// budget and the last error.
bool shares_read(Share s) {
  return s == Share::read || s == Share::read_write;
}
bool shares_write(Share s) {
  return s == Share::write || s == Share::read_write;
}

}  // namespace

bool access_reads(Access access) {
  return access != Access::write;
}
bool access_writes(Access access) {
  return access != Access::read;
}

// Sharing is checked both ways: the new rights against the share mode of each earlier open, then
// the earlier rights against the new share mode. With a writer open under Share::read, a new
// reader that itself shares only reading passes the first test but fails the second.
bool OpenTable::compatible(const std::string& key, bool reads, bool writes, Share share) const {
  if (locked.count(key)) return false;
  for (const auto& [id, item] : entries) {
    const auto& [path, other] = item;
    if (path != key) continue;
    if ((reads && !shares_read(other.share)) || (writes && !shares_write(other.share))) {
      return false;
    }
    if ((other.reads && !shares_read(share)) || (other.writes && !shares_write(share))) {
      return false;
    }
  }
  return true;
}

int OpenTable::add(const std::string& key, Entry entry) {
  int id = next_id++;
  entries[id] = {key, entry};
  return id;
}

void OpenTable::remove(int id) {
  entries.erase(id);
}

bool OpenTable::is_open(const std::string& key) const {
  if (locked.count(key)) return true;
  for (const auto& [id, item] : entries) {
    if (item.first == key) return true;
  }
  return false;
}

FakeFile::FakeFile(int fd, bool reads, bool writes, std::shared_ptr<OpenTable> table, int id)
    : fd_(fd), reads_(reads), writes_(writes), table_(std::move(table)), id_(id) {}

FakeFile::~FakeFile() {
  ::close(fd_);
  table_->remove(id_);
}

std::int64_t FakeFile::read(void* out, std::size_t count) {
  if (!reads_) return -1;
  ssize_t got = ::read(fd_, out, count);
  return got < 0 ? -1 : static_cast<std::int64_t>(got);
}

bool FakeFile::write(const void* data, std::size_t count) {
  if (!writes_) return false;
  bool disk_full = false;
  if (table_->write_budget) {
    std::uint64_t& budget = *table_->write_budget;
    // With 10 bytes of budget left, a 25-byte write puts down 10, leaves a budget of 0 and returns
    // false, like a disk that fills up midway.
    disk_full = count > budget;
    if (disk_full) count = static_cast<std::size_t>(budget);
    budget -= count;
  }
  const char* p = static_cast<const char*>(data);
  while (count > 0) {
    ssize_t put = ::write(fd_, p, count);
    if (put <= 0) return false;
    p += put;
    count -= static_cast<std::size_t>(put);
  }
  if (disk_full) table_->last_error = k_error_disk_full;
  return !disk_full;
}

bool FakeFile::seek(std::int64_t offset, SeekFrom from) {
  std::int64_t base = 0;
  if (from == SeekFrom::current) base = tell();
  if (from == SeekFrom::end) base = size();
  // Windows refuses a position before the start of the file.
  if (base < 0 || base + offset < 0) return false;
  // A position past the end is allowed; the size stays as it is until a write or truncate_here.
  return ::lseek(fd_, static_cast<off_t>(base + offset), SEEK_SET) >= 0;
}

std::int64_t FakeFile::tell() {
  return ::lseek(fd_, 0, SEEK_CUR);
}

std::int64_t FakeFile::size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

bool FakeFile::truncate_here() {
  // ftruncate leaves the position alone, so append_section can seek, cut and write straight on.
  if (!writes_) return false;
  off_t here = ::lseek(fd_, 0, SEEK_CUR);
  return here >= 0 && ::ftruncate(fd_, here) == 0;
}

bool FakeFile::flush() {
  return ::fsync(fd_) == 0;
}

bool FakeFile::set_times(std::optional<std::uint64_t> created,
                         std::optional<std::uint64_t> accessed,
                         std::optional<std::uint64_t> modified) {
  if (!writes_ || !times_sink) return false;
  times_sink(created, accessed, modified);
  return true;
}

}  // namespace jev::platform::fake
