// Files and directories of the fake backend. Every call resolves its Windows path first, then
// applies the Windows rule that Linux would not enforce (read-only files, sharing, no
// replacing rename) before it touches the disk, and sets last_error() on failure.
#include "platform/fake/fake_file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "common/codepage.h"
#include "platform/fake/fake_file.h"

namespace jev::platform::fake {
namespace fs = std::filesystem;

namespace {

// Gives a directory tree on the host the behaviour of a Windows file system. Attributes and times
// are not written to the host files but kept in maps keyed by normalized host path, so the calls
// that delete, rename or recreate a file must update those maps too. An OpenTable shared with the
// FakeFile handles decides sharing conflicts and holds the simulated locks, the write budget and
// the last error. The test controls at the end work on the same state but skip the read-only and
// sharing checks.
constexpr const char* k_default_temp = "C:\\Users\\user\\AppData\\Local\\Temp\\";

// The one form of a path used as key in the attribute, time and open-file tables. It is purely
// lexical, so it also works for a file that does not exist or has just been removed.
std::string key_of(const fs::path& host) {
  return host.lexically_normal().string();
}

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// symlink_status does not follow links, so a link whose target is gone still counts as present.
bool is_present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// A host symbolic link stands for a junction or symbolic link of Windows.
bool is_link(const fs::path& p) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(p, ec));
}

// Serves as sort key only; the listed names keep their case. "b", "A", "C" sort as A, b, C, where
// a plain byte comparison would give A, C, b.
std::string folded(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

// The table is held by shared_ptr because each FakeFile keeps it too and removes its own entry on
// destruction, even if that happens after this object is gone.
FakeFileSystem::FakeFileSystem(fs::path root)
    : paths_(std::move(root)), open_(std::make_shared<OpenTable>()), temp_folder_(k_default_temp) {
  make_directories(temp_folder_);
}

FakeFileSystem::~FakeFileSystem() = default;

// Returns false so that a bool method can write "return fail(...)"; methods with another result
// type use the comma operator to return nullptr or nullopt instead.
bool FakeFileSystem::fail(std::uint32_t error) {
  open_->last_error = error;
  return false;
}

// A successful call does not reset this value, so it tells something only right after a failure.
// Writes through an open FakeFile set it as well when the budget runs out.
std::uint32_t FakeFileSystem::last_error() {
  return open_->last_error;
}

fs::path FakeFileSystem::host_path(const std::string& windows_path) const {
  return paths_.resolve(windows_path).host;
}

// Tells the two Windows "not found" errors apart: if the parent directory is there, only the file
// is missing; otherwise the path itself is. Callers just return, since the error is already set.
std::optional<fs::path> FakeFileSystem::existing(const std::string& path) {
  ResolvedPath r = paths_.resolve(path);
  if (r.error != 0) return fail(r.error), std::nullopt;
  if (!is_present(r.host)) {
    fail(is_dir(r.host.parent_path()) ? k_error_file_not_found : k_error_path_not_found);
    return std::nullopt;
  }
  return r.host;
}

// A file without a record counts as archive, a directory as having no extra bits. The directory
// bit is added here on each query and is never stored, as set_attributes strips it.
std::uint32_t FakeFileSystem::stored_attributes(const fs::path& host, bool directory) const {
  auto it = attributes_.find(key_of(host));
  if (directory) return (it == attributes_.end() ? 0 : it->second) | k_attr_directory;
  return it == attributes_.end() ? k_attr_archive : it->second;
}

bool FakeFileSystem::writable(const fs::path& host) {
  return (stored_attributes(host, false) & k_attr_readonly) == 0;
}

// True for an open through this object as well as for a path held by lock().
bool FakeFileSystem::in_use(const fs::path& host) const {
  return open_->is_open(key_of(host));
}

std::unique_ptr<File> FakeFileSystem::open(const std::string& path, Access access, Share share,
                                           Disposition disposition) {
  ResolvedPath r = paths_.resolve(path);
  if (r.error != 0) return fail(r.error), nullptr;
  if (is_dir(r.host)) return fail(k_error_access_denied), nullptr;
  if (!is_dir(r.host.parent_path())) return fail(k_error_path_not_found), nullptr;
  bool present = is_present(r.host);
  if (!present && disposition == Disposition::open_existing) {
    return fail(k_error_file_not_found), nullptr;
  }
  if (present && disposition == Disposition::create_new) return fail(k_error_file_exists), nullptr;
  bool reads = access_reads(access);
  bool writes = access_writes(access);
  if (present && (writes || disposition == Disposition::create_always) && !writable(r.host)) {
    return fail(k_error_access_denied), nullptr;
  }
  std::string key = key_of(r.host);
  if (!open_->compatible(key, reads, writes, share)) {
    return fail(k_error_sharing_violation), nullptr;
  }
  int flags = reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  if (disposition != Disposition::open_existing) flags |= O_CREAT;
  if (disposition == Disposition::create_always) flags |= O_TRUNC;
  if (disposition == Disposition::create_new) flags |= O_EXCL;
  int fd = ::open(r.host.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) return fail(k_error_access_denied), nullptr;
  if (!present || disposition == Disposition::create_always) {
    attributes_.erase(key);
    times_.erase(key);
  }
  int id = open_->add(key, {reads, writes, share});
  auto file = std::make_unique<FakeFile>(fd, reads, writes, open_, id);
  file->times_sink = [this, key](std::optional<std::uint64_t> created,
                                 std::optional<std::uint64_t> accessed,
                                 std::optional<std::uint64_t> modified) {
    ++times_set_on_files;
    FileTimes& t = times_[key];
    if (created) t.created = created;
    if (accessed) t.accessed = accessed;
    if (modified) t.modified = modified;
  };
  return file;
}

// A path that does not resolve is simply absent here; last_error() is not touched.
bool FakeFileSystem::exists(const std::string& path) {
  ResolvedPath r = paths_.resolve(path);
  return r.error == 0 && is_present(r.host);
}

bool FakeFileSystem::is_directory(const std::string& path) {
  ResolvedPath r = paths_.resolve(path);
  return r.error == 0 && is_dir(r.host);
}

bool FakeFileSystem::create_directory(const std::string& path) {
  ResolvedPath r = paths_.resolve(path);
  if (r.error != 0) return fail(r.error);
  // An existing directory counts as success, while a file of that name is an error. Only one level
  // is made; make_directories creates the whole chain.
  if (is_dir(r.host)) return true;
  if (is_present(r.host)) return fail(k_error_already_exists);
  if (!is_dir(r.host.parent_path())) return fail(k_error_path_not_found);
  std::error_code ec;
  return fs::create_directory(r.host, ec) || fail(k_error_access_denied);
}

bool FakeFileSystem::remove_file(const std::string& path) {
  auto host = existing(path);
  if (!host) return false;
  if (is_dir(*host) || !writable(*host)) return fail(k_error_access_denied);
  if (in_use(*host)) return fail(k_error_sharing_violation);
  std::error_code ec;
  if (!fs::remove(*host, ec)) return fail(k_error_access_denied);
  // Without this, a later file put at the same path by write_text would inherit the old attributes
  // and times.
  attributes_.erase(key_of(*host));
  times_.erase(key_of(*host));
  if (journal != nullptr) journal->push_back("removed " + path);
  return true;
}

bool FakeFileSystem::remove_directory(const std::string& path) {
  auto host = existing(path);
  if (!host) return false;
  if (!is_dir(*host)) return fail(k_error_directory);
  std::error_code ec;
  // A link goes as a link, whatever the folder it names holds.
  if (!is_link(*host) && !fs::is_empty(*host, ec)) return fail(k_error_dir_not_empty);
  if (stored_attributes(*host, true) & k_attr_readonly) return fail(k_error_access_denied);
  if (!fs::remove(*host, ec)) return fail(k_error_access_denied);
  attributes_.erase(key_of(*host));
  times_.erase(key_of(*host));
  if (journal != nullptr) journal->push_back("removed " + path);
  return true;
}

bool FakeFileSystem::remove_now_or_at_restart(const std::string& path) {
  if (!exists(path)) return false;
  // Any failure of the immediate removal leads on to the restart list, be it a file in use, a
  // read-only file or a directory that is not empty. last_error() then still holds that failure
  // although the call returns true.
  if (is_directory(path) ? remove_directory(path) : remove_file(path)) return true;
  if (!restart_removal_allowed) return fail(k_error_access_denied);
  at_restart.push_back(path);
  if (journal != nullptr) journal->push_back("at restart " + path);
  return true;
}

namespace {

// Moves the side records of `from` (and of everything below it) to `to`.
template <typename Map>
void rekey(Map& map, const std::string& from, const std::string& to) {
  // Collected apart from the map being walked, so that a record already moved is not met again by
  // the loop.
  Map moved;
  for (auto it = map.begin(); it != map.end();) {
    const std::string& key = it->first;
    // The added "/" keeps siblings out: moving "/r/C/a" takes "/r/C/a/x" along to "/r/C/b/x" but
    // leaves "/r/C/ab" alone.
    if (key == from || key.rfind(from + "/", 0) == 0) {
      moved[to + key.substr(from.size())] = it->second;
      it = map.erase(it);
    } else {
      ++it;
    }
  }
  // insert keeps a record already present under the new key, which is why replace_file erases the
  // target's records first.
  map.insert(moved.begin(), moved.end());
}

}  // namespace

bool FakeFileSystem::move_file(const std::string& from, const std::string& to) {
  auto source = existing(from);
  if (!source) return false;
  ResolvedPath target = paths_.resolve(to);
  if (target.error != 0) return fail(target.error);
  if (key_of(target.host) == key_of(*source)) return true;  // a change of case only
  // rename() on the host would silently replace an existing file, so the refusal has to happen
  // here. replace_file is the variant that overwrites.
  if (is_present(target.host)) return fail(k_error_already_exists);
  if (!is_dir(target.host.parent_path())) return fail(k_error_path_not_found);
  if (in_use(*source)) return fail(k_error_sharing_violation);
  std::error_code ec;
  fs::rename(*source, target.host, ec);
  if (ec) return fail(k_error_access_denied);
  // The source may be a directory; rekey then carries the records of everything below it along.
  rekey(attributes_, key_of(*source), key_of(target.host));
  rekey(times_, key_of(*source), key_of(target.host));
  return true;
}

// The checks copy_file and replace_file share: the source must be an existing file, the target's
// parent must exist and the target must not be a directory. Whether the target exists already is
// left to the caller.
std::optional<FakeFileSystem::Transfer> FakeFileSystem::transfer_paths(const std::string& from,
                                                                       const std::string& to) {
  auto source = existing(from);
  if (!source) return std::nullopt;
  if (is_dir(*source)) return fail(k_error_access_denied), std::nullopt;
  ResolvedPath target = paths_.resolve(to);
  if (target.error != 0) return fail(target.error), std::nullopt;
  if (!is_dir(target.host.parent_path())) return fail(k_error_path_not_found), std::nullopt;
  if (is_dir(target.host)) return fail(k_error_access_denied), std::nullopt;
  return Transfer{*source, target.host};
}

bool FakeFileSystem::copy_file(const std::string& from, const std::string& to) {
  const auto paths = transfer_paths(from, to);
  if (!paths) return false;
  const fs::path& source = paths->source;
  const auto& target = paths->target;
  if (is_present(target) && !writable(target)) return fail(k_error_access_denied);
  // The copy acts as a reader that shares everything, so a source open elsewhere is fine if that
  // open shares reading. The target must not be open at all.
  if (!open_->compatible(key_of(source), true, false, Share::read_write) || in_use(target)) {
    return fail(k_error_sharing_violation);
  }
  if (key_of(source) == key_of(target)) return fail(k_error_sharing_violation);
  std::error_code ec;
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
  if (ec) return fail(k_error_access_denied);
  // The copy takes over the source's attributes, read-only included. Copying a read-only file
  // twice to the same target therefore fails the second time, in the writable check above.
  attributes_[key_of(target)] = stored_attributes(source, false) | k_attr_archive;
  return true;
}

bool FakeFileSystem::replace_file(const std::string& from, const std::string& to) {
  const auto paths = transfer_paths(from, to);
  if (!paths) return false;
  const fs::path& source = paths->source;
  const auto& target = paths->target;
  if (in_use(source)) return fail(k_error_sharing_violation);
  const std::string from_key = key_of(source);
  const std::string to_key = key_of(target);
  // Comes after the in-use check, so replacing a file by itself fails while it is open and
  // otherwise does nothing.
  if (from_key == to_key) return true;
  if (is_present(target)) {
    if (!writable(target)) return fail(k_error_access_denied);
    if (in_use(target)) return fail(k_error_sharing_violation);
  }
  std::error_code ec;
  fs::rename(source, target, ec);
  if (ec) return fail(k_error_access_denied);
  // The replaced file's records go first; the source may have none, and the target would then keep
  // the old ones.
  attributes_.erase(to_key);
  times_.erase(to_key);
  rekey(attributes_, from_key, to_key);
  rekey(times_, from_key, to_key);
  return true;
}

std::vector<DirEntry> FakeFileSystem::list_directory(const std::string& path) {
  std::vector<DirEntry> out;
  auto host = existing(path);
  if (!host) return out;
  if (!is_dir(*host)) return fail(k_error_directory), out;
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(*host, ec)) {
    DirEntry entry;
    // A name outside GBK shows with '?', as an ANSI program sees it on Windows.
    entry.name = common::utf8_to_gbk(item.path().filename().string());
    entry.is_directory = item.is_directory(ec);
    entry.size = entry.is_directory ? 0 : item.file_size(ec);
    entry.attributes = stored_attributes(item.path(), entry.is_directory);
    if (is_link(item.path())) entry.attributes |= k_attr_reparse_point;
    out.push_back(entry);
  }
  // A fixed order, as NTFS gives: names compared without case.
  std::sort(out.begin(), out.end(),
            [](const DirEntry& a, const DirEntry& b) { return folded(a.name) < folded(b.name); });
  return out;
}

std::optional<std::uint32_t> FakeFileSystem::get_attributes(const std::string& path) {
  auto host = existing(path);
  if (!host) return std::nullopt;
  return stored_attributes(*host, is_dir(*host)) | (is_link(*host) ? k_attr_reparse_point : 0);
}

bool FakeFileSystem::set_attributes(const std::string& path, std::uint32_t attributes) {
  auto host = existing(path);
  if (!host) return false;
  bool directory = is_dir(*host);
  // The directory bit follows what is on disk; a caller can neither set nor clear it.
  std::uint32_t kept = attributes & ~k_attr_directory;
  // "Normal" only stands alone; with other bits it is dropped, as Windows does.
  if (kept != k_attr_normal) kept &= ~k_attr_normal;
  // Clearing all bits of a file stores "normal", which differs from the archive default of a file
  // that has no record.
  if (kept == 0 && !directory) kept = k_attr_normal;
  // "Normal" alone passes the test above, so for a directory it is dropped here and 0 is stored.
  if (directory) kept &= ~k_attr_normal;
  attributes_[key_of(*host)] = kept;
  return true;
}

bool FakeFileSystem::set_times(const std::string& path, std::optional<std::uint64_t> created,
                               std::optional<std::uint64_t> accessed,
                               std::optional<std::uint64_t> modified) {
  auto host = existing(path);
  if (!host) return false;
  // Only a simulated lock refuses the change; a file opened through this object or marked
  // read-only still takes new times.
  if (open_->locked.count(key_of(*host))) {
    return fail(k_error_sharing_violation);
  }
  ++times_set_by_path;
  FileTimes& t = times_[key_of(*host)];
  if (created) t.created = created;
  if (accessed) t.accessed = accessed;
  if (modified) t.modified = modified;
  return true;
}

std::optional<std::uint64_t> FakeFileSystem::free_space(const std::string& path) {
  ResolvedPath r = paths_.resolve(path);
  if (r.error != 0) return fail(r.error), std::nullopt;
  // The first folder below the root stands for the drive: root/C/Users gives "C". A longer first
  // name or the root itself gets the default, and the path need not exist.
  fs::path relative = r.host.lexically_relative(paths_.root());
  std::string drive = relative.empty() ? "" : relative.begin()->string();
  if (drive.size() == 1) {
    auto it = free_space_.find(drive[0]);
    if (it != free_space_.end()) return it->second;
  }
  return default_free_space;
}

// ---------------------------------------------------------------- test controls

bool FakeFileSystem::make_directories(const std::string& path) {
  ResolvedPath r = paths_.resolve(path);
  if (r.error != 0) return false;
  std::error_code ec;
  fs::create_directories(r.host, ec);
  // Asks the disk, since create_directories also returns false when the directory was there
  // already.
  return is_dir(r.host);
}

// Makes missing parent folders and overwrites even a read-only or locked file. It neither uses up
// the write budget nor changes recorded attributes and times.
bool FakeFileSystem::write_text(const std::string& path, const std::string& bytes) {
  ResolvedPath r = paths_.resolve(path);
  if (r.error != 0) return false;
  std::error_code ec;
  fs::create_directories(r.host.parent_path(), ec);
  std::ofstream out(r.host, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::optional<std::string> FakeFileSystem::read_text(const std::string& path) const {
  ResolvedPath r = paths_.resolve(path);
  // Checked first because opening a directory as a stream can succeed on Linux. An empty file
  // gives an empty string, not nullopt.
  if (r.error != 0 || is_dir(r.host)) return std::nullopt;
  std::ifstream in(r.host, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Returns only times recorded through set_times, never those of the host file; fields not set stay
// empty.
FileTimes FakeFileSystem::times(const std::string& path) const {
  auto it = times_.find(key_of(host_path(path)));
  return it == times_.end() ? FileTimes{} : it->second;
}

// The file need not exist. A lock affects later opens, deletions, moves and copies, while handles
// already open go on reading and writing.
void FakeFileSystem::lock(const std::string& path, bool locked) {
  std::string key = key_of(host_path(path));
  if (locked) {
    open_->locked.insert(key);
  } else {
    open_->locked.erase(key);
  }
}

void FakeFileSystem::set_free_space(char drive, std::optional<std::uint64_t> bytes) {
  // Lower and upper case name the same drive: 'c' and 'C' both set the entry for 'C'.
  char letter = (drive >= 'a' && drive <= 'z') ? static_cast<char>(drive - 'a' + 'A') : drive;
  if (bytes) {
    free_space_[letter] = *bytes;
  } else {
    free_space_.erase(letter);
  }
}

// One budget for all open files together, counted down by FakeFile::write. With 0 the next
// non-empty write fails; nullopt lifts the limit.
void FakeFileSystem::set_write_limit(std::optional<std::uint64_t> bytes) {
  open_->write_budget = bytes;
}

// Counts handles, not distinct files: a file opened twice counts as two, a locked path as none.
std::size_t FakeFileSystem::open_file_count() const {
  return open_->entries.size();
}

}  // namespace jev::platform::fake
