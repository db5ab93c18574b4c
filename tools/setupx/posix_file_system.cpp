// POSIX implementation of the platform's FileSystem for setupx.
#include "setupx/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/codepage.h"

namespace jev::setupx {
namespace {

// FILETIME (100 ns since 1601) to a timespec since 1970.
timespec to_timespec(std::optional<std::uint64_t> filetime) {
  // UTIME_OMIT tells futimens and utimensat to leave that time as it is, which is how an absent
  // value passes through.
  timespec ts{0, UTIME_OMIT};
  if (!filetime) return ts;
  constexpr std::uint64_t k_epoch_difference = 116444736000000000ull;
  // Times before 1970 become 1970 itself, since the unsigned subtraction would wrap around to a
  // huge value.
  const std::uint64_t since_1970 =
      *filetime > k_epoch_difference ? *filetime - k_epoch_difference : 0;
  // One second is 10,000,000 ticks. For example, 15,000,000 ticks after 1970 give 1 second, and
  // the remaining 5,000,000 ticks give 500,000,000 nanoseconds.
  ts.tv_sec = static_cast<time_t>(since_1970 / 10000000);
  ts.tv_nsec = static_cast<long>(since_1970 % 10000000 * 100);
  return ts;
}

// The attributes Windows would show for a file or directory of this mode.
std::uint32_t attributes_of(const struct stat& st) {
  std::uint32_t attributes =
      S_ISDIR(st.st_mode) ? platform::k_attr_directory : platform::k_attr_archive;
  // Read-only means that nobody may write: mode 0444 gets the bit, while 0644 does not because the
  // owner still can.
  if ((st.st_mode & 0222) == 0) attributes |= platform::k_attr_readonly;
  return attributes;
}

// Owns the descriptor from construction on and closes it when destroyed.
class PosixFile : public platform::File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }

  // Starts again when a signal interrupts the call. It may return fewer bytes than asked for; 0
  // means end of file and -1 an error, with errno still set for the caller.
  std::int64_t read(void* out, std::size_t count) override {
    for (;;) {
      const ssize_t got = ::read(fd_, out, count);
      if (got >= 0 || errno != EINTR) return got;
    }
  }
  // The system may accept only part of the data, so the loop goes on with the rest: if 4 of 10
  // bytes are taken, the pointer moves by 4 and 6 remain. A count of zero succeeds without a
  // system call.
  bool write(const void* data, std::size_t count) override {
    const auto* p = static_cast<const char*>(data);
    while (count > 0) {
      const ssize_t done = ::write(fd_, p, count);
      if (done < 0 && errno == EINTR) continue;
      // A result of zero counts as failure too, as retrying without progress could loop forever.
      if (done <= 0) return false;
      p += done;
      count -= static_cast<std::size_t>(done);
    }
    return true;
  }
  bool seek(std::int64_t offset, platform::SeekFrom from) override {
    const int whence = from == platform::SeekFrom::begin     ? SEEK_SET
                       : from == platform::SeekFrom::current ? SEEK_CUR
                                                             : SEEK_END;
    return ::lseek(fd_, offset, whence) >= 0;
  }
  std::int64_t tell() override { return ::lseek(fd_, 0, SEEK_CUR); }
  std::int64_t size() override {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? st.st_size : -1;
  }
  bool truncate_here() override {
    // The current position becomes the file's new length, so a position beyond the end extends the
    // file.
    const std::int64_t here = tell();
    return here >= 0 && ::ftruncate(fd_, here) == 0;
  }
  bool flush() override { return ::fsync(fd_) == 0; }
  // The creation time has no counterpart here.
  bool set_times(std::optional<std::uint64_t>, std::optional<std::uint64_t> accessed,
                 std::optional<std::uint64_t> modified) override {
    // The order is fixed by futimens: access time first, then modification time.
    const timespec times[2] = {to_timespec(accessed), to_timespec(modified)};
    return ::futimens(fd_, times) == 0;
  }

 private:
  int fd_;
};

}  // namespace

std::uint32_t PosixFileSystem::windows_error(int error) {
  switch (error) {
    // A missing parent folder also gives ENOENT and so reports file not found; path not found is
    // reported only when a component of the path is not a directory.
    case ENOENT:
      return platform::k_error_file_not_found;
    case ENOTDIR:
      return platform::k_error_path_not_found;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return platform::k_error_access_denied;
    case EEXIST:
      return platform::k_error_file_exists;
    case ENOSPC:
    case EDQUOT:
      return platform::k_error_disk_full;
    case ENOTEMPTY:
      return platform::k_error_dir_not_empty;
    default:
      return static_cast<std::uint32_t>(error);
  }
}

std::string PosixFileSystem::host_path(const std::string& path) {
  std::string host = common::gbk_to_utf8(path);
  // Bytes of multi-byte UTF-8 characters are all 0x80 or above, so a byte-by-byte search hits only
  // real backslashes.
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  return host;
}

// Records the outcome for last_error() and passes it through. It reads errno, so it must run
// before another call can change it; success resets the stored error to 0.
bool PosixFileSystem::result(bool ok) {
  last_error_ = ok ? 0 : windows_error(errno);
  return ok;
}

std::unique_ptr<platform::File> PosixFileSystem::open(const std::string& path,
                                                      platform::Access access, platform::Share,
                                                      platform::Disposition disposition) {
  // Opening an existing file adds no creation flag below, so a missing file then fails with
  // ENOENT. The share mode is not used.
  int flags = access == platform::Access::read    ? O_RDONLY
              : access == platform::Access::write ? O_WRONLY
                                                  : O_RDWR;
  if (disposition == platform::Disposition::create_always) flags |= O_CREAT | O_TRUNC;
  if (disposition == platform::Disposition::open_always) flags |= O_CREAT;
  // O_EXCL makes the call fail with EEXIST when the name is already taken, in one step with the
  // creation.
  if (disposition == platform::Disposition::create_new) flags |= O_CREAT | O_EXCL;
  const int fd = ::open(host_path(path).c_str(), flags | O_CLOEXEC, 0666);
  if (!result(fd >= 0)) return nullptr;
  return std::make_unique<PosixFile>(fd);
}

// stat follows links, so a link whose target is gone counts as not existing, although
// get_attributes still reports it.
bool PosixFileSystem::exists(const std::string& path) {
  struct stat st {};
  return result(::stat(host_path(path).c_str(), &st) == 0);
}

// Does not go through result(), so the stored error stays as the previous operation left it.
bool PosixFileSystem::is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(host_path(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A directory that is already there counts as success. Only the last level is created, so a
// missing parent is a failure.
bool PosixFileSystem::create_directory(const std::string& path) {
  if (::mkdir(host_path(path).c_str(), 0777) == 0) return result(true);
  // is_directory makes its own system call and may overwrite errno, so the mkdir error is kept
  // here and restored before result() reads it.
  const int error = errno;
  if (is_directory(path)) return result(true);
  errno = error;
  return result(false);
}

bool PosixFileSystem::remove_file(const std::string& path) {
  return result(::unlink(host_path(path).c_str()) == 0);
}

bool PosixFileSystem::remove_directory(const std::string& path) {
  return result(::rmdir(host_path(path).c_str()) == 0);
}

bool PosixFileSystem::move_file(const std::string& from, const std::string& to) {
  return result(std::rename(host_path(from).c_str(), host_path(to).c_str()) == 0);
}

// Both paths must lie on the same file system, or rename fails.
bool PosixFileSystem::replace_file(const std::string& from, const std::string& to) {
  // rename() replaces a file in one step and refuses to put a file over a directory.
  return result(std::rename(host_path(from).c_str(), host_path(to).c_str()) == 0);
}

// Copies the contents only, not times or attributes. An existing target is emptied first, and an
// empty source leaves an empty target.
bool PosixFileSystem::copy_file(const std::string& from, const std::string& to) {
  auto in = open(from, platform::Access::read, platform::Share::read,
                 platform::Disposition::open_existing);
  auto out = in ? open(to, platform::Access::write, platform::Share::none,
                       platform::Disposition::create_always)
                : nullptr;
  // open() has already stored the error of whichever file failed.
  if (!out) return false;
  char buffer[1 << 16];
  for (;;) {
    const std::int64_t got = in->read(buffer, sizeof buffer);
    if (got < 0) return result(false);
    if (got == 0) return result(true);
    if (!out->write(buffer, static_cast<std::size_t>(got))) return result(false);
  }
}

// Returns an empty list both for an empty directory and for one that cannot be opened;
// last_error() is 0 only in the first case.
std::vector<platform::DirEntry> PosixFileSystem::list_directory(const std::string& path) {
  std::vector<platform::DirEntry> entries;
  DIR* dir = ::opendir(host_path(path).c_str());
  if (!result(dir != nullptr)) return entries;
  // One look at each entry, relative to the open directory (a second only for a link).
  const int at = ::dirfd(dir);
  while (const dirent* item = ::readdir(dir)) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // An entry that cannot be examined, such as one deleted since readdir returned it, is left out
    // and the listing goes on.
    if (::fstatat(at, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    platform::DirEntry entry;
    entry.name = common::utf8_to_gbk(name);
    entry.attributes = attributes_of(st);
    if (S_ISLNK(st.st_mode)) {
      // Replaces the attributes taken from the link's own mode, which say nothing about its
      // target.
      entry.attributes = platform::k_attr_reparse_point;
      // Following the link overwrites st with the target's data, so the size below is the target's
      // and a link to a directory is listed as a directory. A dangling link keeps the link bit
      // alone.
      if (::fstatat(at, item->d_name, &st, 0) == 0) entry.attributes |= attributes_of(st);
    }
    entry.is_directory = (entry.attributes & platform::k_attr_directory) != 0;
    entry.size = entry.is_directory ? 0 : static_cast<std::uint64_t>(st.st_size);
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  return entries;
}

std::optional<std::uint32_t> PosixFileSystem::get_attributes(const std::string& path) {
  const std::string host = host_path(path);
  struct stat st {};
  // lstat looks at the link itself, so a dangling link still has attributes.
  if (!result(::lstat(host.c_str(), &st) == 0)) return {};
  // A symbolic link shows as the link Windows reports for a junction or symbolic link, with
  // the directory bit when it names a directory.
  if (!S_ISLNK(st.st_mode)) return attributes_of(st);
  // Kept out of result(): a dangling link is a valid answer here, and the stored error stays 0.
  const bool names_something = ::stat(host.c_str(), &st) == 0;
  return platform::k_attr_reparse_point | (names_something ? attributes_of(st) : 0);
}

bool PosixFileSystem::set_attributes(const std::string& path, std::uint32_t attributes) {
  struct stat st {};
  const std::string host = host_path(path);
  if (!result(::stat(host.c_str(), &st) == 0)) return false;
  // Keeps the permission bits and drops the file type, which chmod does not take.
  mode_t mode = st.st_mode & 07777;
  if (attributes & platform::k_attr_readonly) {
    // Removes write permission for everyone, while clearing the attribute gives it back to the
    // owner only: 0664 becomes 0444 and then 0644. Other attribute bits have no effect.
    mode &= ~static_cast<mode_t>(0222);
  } else {
    mode |= 0200;
  }
  return result(::chmod(host.c_str(), mode) == 0);
}

bool PosixFileSystem::set_times(const std::string& path, std::optional<std::uint64_t>,
                                std::optional<std::uint64_t> accessed,
                                std::optional<std::uint64_t> modified) {
  const timespec times[2] = {to_timespec(accessed), to_timespec(modified)};
  // Flag 0 follows a symbolic link, so the times of its target change.
  return result(::utimensat(AT_FDCWD, host_path(path).c_str(), times, 0) == 0);
}

std::optional<std::uint64_t> PosixFileSystem::free_space(const std::string& path) {
  struct statvfs st {};
  if (!result(::statvfs(host_path(path).c_str(), &st) == 0)) return {};
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
  // bytes give 4,096,000. The cast widens the count before the multiplication.
  return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

}  // namespace jev::setupx
