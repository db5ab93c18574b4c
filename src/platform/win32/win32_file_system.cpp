// Files and directories on Windows through the W calls. Paths arrive as GBK and are converted
// with code page 936 here; handles are closed by the File object on every path.
#include "platform/win32/win32_file_system.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/wide_text.h"

namespace jev::platform::win32 {
namespace {

// Files are opened, examined, moved and deleted through the W calls, with each GBK path going
// through wide() on the way in and found names through narrow() on the way out.
// Win32FileSystem::open translates the portable enums into CreateFileW flags and hands the handle
// to a Win32File, which owns it until destruction. Path operations that record an error do so
// through failed(), in last_error_, which a later success does not clear. Operations on an open
// Win32File report failure only by their return value and leave last_error_ as it was.
class Win32File : public File {
 public:
  explicit Win32File(HANDLE handle) : handle_(handle) {}
  ~Win32File() override { ::CloseHandle(handle_); }
  // A copy would close the same handle a second time, so the object stays the single owner.
  Win32File(const Win32File&) = delete;
  Win32File& operator=(const Win32File&) = delete;

  // Returns the bytes read, 0 at the end of the file, or -1 when the first piece already fails. A
  // failure after some data returns the amount read so far, so a short count does not prove the
  // end was reached.
  std::int64_t read(void* out, std::size_t count) override {
    // ReadFile takes 32-bit counts; larger requests are served in pieces.
    auto* p = static_cast<char*>(out);
    std::int64_t total = 0;
    while (count > 0) {
      // A request of 2.5 GiB becomes pieces of 1 GiB, 1 GiB and 0.5 GiB; the cap keeps the cast to
      // DWORD lossless.
      DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
      DWORD got = 0;
      if (!::ReadFile(handle_, p, chunk, &got, nullptr)) return total > 0 ? total : -1;
      total += got;
      // A piece shorter than asked for is taken as the end of the data.
      if (got < chunk) break;
      p += got;
      count -= got;
    }
    return total;
  }
  // A count of zero succeeds without a system call. On failure, earlier pieces stay written and
  // the file position stays behind them.
  bool write(const void* data, std::size_t count) override {
    const auto* p = static_cast<const char*>(data);
    while (count > 0) {
      DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
      DWORD put = 0;
      if (!::WriteFile(handle_, p, chunk, &put, nullptr) || put != chunk) return false;
      p += put;
      count -= put;
    }
    return true;
  }
  // The offset is signed, so with current or end a negative value moves backwards.
  bool seek(std::int64_t offset, SeekFrom from) override {
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    DWORD method = from == SeekFrom::begin     ? FILE_BEGIN
                   : from == SeekFrom::current ? FILE_CURRENT
                                               : FILE_END;
    return ::SetFilePointerEx(handle_, distance, nullptr, method) != 0;
  }
  std::int64_t tell() override {
    LARGE_INTEGER zero{}, here{};
    // Moving by zero from the current position changes nothing but reports the 64-bit position.
    if (!::SetFilePointerEx(handle_, zero, &here, FILE_CURRENT)) return -1;
    return here.QuadPart;
  }
  std::int64_t size() override {
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(handle_, &size) ? size.QuadPart : -1;
  }
  // Cuts or extends the file at the current position, so seek to the wanted length first.
  bool truncate_here() override { return ::SetEndOfFile(handle_) != 0; }
  bool flush() override { return ::FlushFileBuffers(handle_) != 0; }
  bool set_times(std::optional<std::uint64_t> created, std::optional<std::uint64_t> accessed,
                 std::optional<std::uint64_t> modified) override;

 private:
  HANDLE handle_;
};

// Any value other than read or write asks for both rights.
DWORD access_mask(Access access) {
  switch (access) {
    case Access::read:
      return GENERIC_READ;
    case Access::write:
      return GENERIC_WRITE;
    default:
      return GENERIC_READ | GENERIC_WRITE;
  }
}

DWORD share_mask(Share share) {
  switch (share) {
    case Share::read:
      return FILE_SHARE_READ;
    case Share::write:
      return FILE_SHARE_WRITE;
    case Share::read_write:
      return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default:
      // Zero shares nothing: while the handle is open, other attempts to open the file for reading
      // or writing fail.
      return 0;
  }
}

DWORD creation(Disposition disposition) {
  switch (disposition) {
    case Disposition::create_always:
      return CREATE_ALWAYS;
    case Disposition::open_always:
      return OPEN_ALWAYS;
    case Disposition::create_new:
      return CREATE_NEW;
    default:
      return OPEN_EXISTING;
  }
}

// Splits the 64-bit time into halves: 0x0000000100000005 gives high 1 and low 5.
FILETIME to_filetime(std::uint64_t value) {
  FILETIME t;
  t.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
  t.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return t;
}

// SetFileTime with the absent times left alone.
bool set_handle_times(HANDLE handle, std::optional<std::uint64_t> created,
                      std::optional<std::uint64_t> accessed,
                      std::optional<std::uint64_t> modified) {
  // The zero for an absent time is a mere placeholder: the call below gets a null pointer for it,
  // which leaves that time unchanged.
  FILETIME c = to_filetime(created.value_or(0));
  FILETIME a = to_filetime(accessed.value_or(0));
  FILETIME m = to_filetime(modified.value_or(0));
  return ::SetFileTime(handle, created ? &c : nullptr, accessed ? &a : nullptr,
                       modified ? &m : nullptr) != 0;
}

// Once set through the handle, the times stay as set when it is closed: the system stops
// updating them on its own for that handle.
bool Win32File::set_times(std::optional<std::uint64_t> created,
                          std::optional<std::uint64_t> accessed,
                          std::optional<std::uint64_t> modified) {
  return set_handle_times(handle_, created, accessed, modified);
}

}  // namespace

// Returns false so that callers can write "call || failed()": the right side runs only when the
// call failed. It must come before any other system call that could overwrite the thread's error
// code.
bool Win32FileSystem::failed() {
  last_error_ = ::GetLastError();
  return false;
}

std::unique_ptr<File> Win32FileSystem::open(const std::string& path, Access access, Share share,
                                            Disposition disposition) {
  HANDLE h = ::CreateFileW(wide(path).c_str(), access_mask(access), share_mask(share), nullptr,
                           creation(disposition), FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failed(), nullptr;
  // Only a valid handle gets here, which is why the destructor can close it unchecked.
  return std::make_unique<Win32File>(h);
}

bool Win32FileSystem::exists(const std::string& path) {
  return ::GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Win32FileSystem::is_directory(const std::string& path) {
  DWORD a = ::GetFileAttributesW(wide(path).c_str());
  // The invalid value has all bits set, the directory bit included, so it must be ruled out first.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Win32FileSystem::create_directory(const std::string& path) {
  if (::CreateDirectoryW(wide(path).c_str(), nullptr)) return true;
  // Saved at once, because is_directory() makes another system call that can replace the code.
  DWORD error = ::GetLastError();
  // An existing directory counts as success; an existing file of that name remains an error.
  if (error == ERROR_ALREADY_EXISTS && is_directory(path)) return true;
  last_error_ = error;
  return false;
}

bool Win32FileSystem::remove_file(const std::string& path) {
  return ::DeleteFileW(wide(path).c_str()) || failed();
}

bool Win32FileSystem::remove_directory(const std::string& path) {
  return ::RemoveDirectoryW(wide(path).c_str()) || failed();
}

// True means either deleted now or queued for the next restart; the caller cannot tell which. A
// missing path is a failure, and a directory that still has content is queued too.
bool Win32FileSystem::remove_now_or_at_restart(const std::string& path) {
  const std::wstring name = wide(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return failed();
  const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (directory ? ::RemoveDirectoryW(name.c_str()) : ::DeleteFileW(name.c_str())) return true;
  // A running program's file cannot be deleted; the system deletes it at its next start (the
  // entries are kept in order, so a file listed before its folder goes first).
  return ::MoveFileExW(name.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) || failed();
}

// Unlike replace_file(), this fails when the target already exists.
bool Win32FileSystem::move_file(const std::string& from, const std::string& to) {
  return ::MoveFileW(wide(from).c_str(), wide(to).c_str()) || failed();
}

// FALSE lets the copy overwrite an existing target.
bool Win32FileSystem::copy_file(const std::string& from, const std::string& to) {
  return ::CopyFileW(wide(from).c_str(), wide(to).c_str(), FALSE) || failed();
}

// Overwrites an existing target file. Without the flag that allows copying, a move to another
// volume fails.
bool Win32FileSystem::replace_file(const std::string& from, const std::string& to) {
  return ::MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) || failed();
}

// A failure also returns an empty list; only the recorded error tells it from a directory without
// entries.
std::vector<DirEntry> Win32FileSystem::list_directory(const std::string& path) {
  std::vector<DirEntry> out;
  std::wstring pattern = wide(path);
  // "C:\a" becomes "C:\a\*", while a path already ending in a separator gets only the star. An
  // empty path becomes "*", which lists the current directory.
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return failed(), out;
  do {
    std::wstring_view name(data.cFileName);
    // In a do-while loop, continue jumps to the condition, so the search still advances past the
    // skipped entry.
    if (name == L"." || name == L"..") continue;
    DirEntry entry;
    entry.name = narrow(name);
    entry.attributes = data.dwFileAttributes;
    entry.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Widened before the shift, which would otherwise overflow 32 bits: high 1 and low 5 give
    // 4294967301.
    entry.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    out.push_back(std::move(entry));
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  return out;
}

std::optional<std::uint32_t> Win32FileSystem::get_attributes(const std::string& path) {
  DWORD a = ::GetFileAttributesW(wide(path).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return failed(), std::nullopt;
  return a;
}

// Replaces the whole set of settable attributes; to change one, start from the value of
// get_attributes().
bool Win32FileSystem::set_attributes(const std::string& path, std::uint32_t attributes) {
  return ::SetFileAttributesW(wide(path).c_str(), attributes) || failed();
}

bool Win32FileSystem::set_times(const std::string& path, std::optional<std::uint64_t> created,
                                std::optional<std::uint64_t> accessed,
                                std::optional<std::uint64_t> modified) {
  // FILE_FLAG_BACKUP_SEMANTICS lets directories be opened as well.
  HANDLE h = ::CreateFileW(wide(path).c_str(), FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failed();
  const bool ok = set_handle_times(h, created, accessed, modified);
  // Recorded before the handle is closed, since closing could change the thread's error code.
  if (!ok) failed();
  ::CloseHandle(h);
  return ok;
}

// Gives the bytes available to the calling user, which a quota can make smaller than the free
// space of the volume.
std::optional<std::uint64_t> Win32FileSystem::free_space(const std::string& path) {
  ULARGE_INTEGER available{};
  if (::GetDiskFreeSpaceExW(wide(path).c_str(), &available, nullptr, nullptr)) {
    return available.QuadPart;
  }
  // A folder that does not exist yet (an install directory) is asked through its drive.
  if (path.size() >= 2 && path[1] == ':') {
    // "C:\Games\New" is retried as "C:\". The colon test works on GBK bytes because a second byte
    // of a GBK character is never as low as ':'.
    std::wstring root = wide(path.substr(0, 2)) + L"\\";
    if (::GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr)) {
      return available.QuadPart;
    }
  }
  return failed(), std::nullopt;
}

std::string Win32FileSystem::temp_folder() {
  wchar_t buffer[MAX_PATH + 2] = {};
  DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
  // Zero means failure and a larger value means the buffer was too small; both fall back to the
  // drive root. The result ends in a backslash either way, so callers can append a name directly.
  if (n == 0 || n > MAX_PATH + 1) return "C:\\";
  std::wstring path(buffer, n);
  if (path.back() != L'\\') path += L'\\';
  return narrow(path);
}

}  // namespace jev::platform::win32
