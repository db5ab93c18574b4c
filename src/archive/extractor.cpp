// Writing the planned entries: directories first, then files in archive order while each
// folder's output streams through; times of directories last, since writing files into a
// directory changes its own times. Each file is written under a temporary name beside its
// target and takes the target's place only once its data checked out, so a failed or stopped
// run never leaves a half-written file and never destroys the file that was there before.
#include "archive/extractor.h"

#include <cstdio>
#include <memory>
#include <set>

#include "archive/extraction_plan.h"
#include "archive/folder_decoder.h"
#include "archive/parallel_decoder.h"
#include "common/codepage.h"
#include "common/crc32.h"
#include "common/gbk_text.h"

namespace jev::archive {
namespace {

constexpr std::size_t k_copy_buffer = 1u << 20;
// The visit of an entry whose folder the writer reads itself, beside the decoding threads.
constexpr std::size_t k_read_directly = SIZE_MAX;
// Temporary names tried beside a target before the file counts as not writable.
constexpr int k_temp_attempts = 64;
// Attribute bits restored on extracted entries: read-only, hidden, system, archive.
constexpr std::uint32_t k_restored_attributes = 0x27;

// A folder of stored data only: nothing to decode, nothing to gain from a thread.
bool is_stored(const Folder& folder) {
  return folder.coders.size() == 1 && folder.coders[0].method_id == method::copy;
}

// Thrown inside the run when it cannot go on (write error, caller's stop).
struct StopRun {};

// ASCII letters folded to upper case, GBK double-byte characters kept as they are.
std::string folded_path(const std::string& path) {
  std::string out = path;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<unsigned char>(out[i]);
    if (common::is_lead_byte(byte)) {
      ++i;
    } else if (byte >= 'a' && byte <= 'z') {
      out[i] = static_cast<char>(byte - 'a' + 'A');
    }
  }
  return out;
}

// A file being written under a temporary name in its target's directory. Unless committed, the
// temporary file is closed and deleted when the object goes, whatever ends the write (a failed
// check, a write error, the caller's stop, an exception).
class PendingFile {
 public:
  PendingFile(platform::FileSystem& files, std::string temp_path,
              std::unique_ptr<platform::File> out)
      : files_(files), temp_path_(std::move(temp_path)), out_(std::move(out)) {}
  ~PendingFile() { discard(); }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  platform::File& file() { return *out_; }
  const std::string& temp_path() const { return temp_path_; }
  // Closes the file; the temporary name stays until commit or discard.
  void close() { out_.reset(); }
  // The file has taken its target's place: nothing is left to delete.
  void committed() { temp_path_.clear(); }

 private:
  void discard() noexcept {
    try {
      out_.reset();
      if (!temp_path_.empty()) files_.remove_file(temp_path_);
    } catch (...) {
      // Nothing more can be done while unwinding; the temporary file may stay.
    }
  }

  platform::FileSystem& files_;
  std::string temp_path_;
  std::unique_ptr<platform::File> out_;
};

class Run {
 public:
  Run(platform::FileSystem& files, Archive& archive, const DecodeContext& context,
      const ProgressCallback& progress, ExtractResult& result, unsigned requested_threads)
      : files_(files),
        archive_(archive),
        context_(context),
        progress_(progress),
        result_(result),
        threads_(decode_threads(requested_threads)),
        default_threads_(requested_threads == 0) {}

  void execute(const ExtractionPlan& plan);
  // Stops and joins the decoding threads, if any.
  void finish() noexcept {
    folder_.reset();
    pipeline_.reset();
  }

 private:
  const FileEntry& entry(const PlannedEntry& planned) const {
    return archive_.db.files[planned.index];
  }
  void fail(const PlannedEntry& planned, ErrorKind kind, const std::string& message,
            std::uint32_t os_error = 0);
  void report(const std::string& name);
  // `planned`: the entry named in a failure (none for the destination itself).
  void ensure_directory(const std::string& path, const PlannedEntry* planned);
  void ensure_directory_chain(const std::string& path);
  void make_parents(const PlannedEntry& planned);
  std::string directory_of(const PlannedEntry& planned) const;
  void extract_file(const PlannedEntry& planned);
  std::unique_ptr<PendingFile> create_temporary(const PlannedEntry& planned);
  void put_in_place(const PlannedEntry& planned, PendingFile& pending);
  bool copy_data(const PlannedEntry& planned, platform::File& out);
  InStream& folder_at(const FileEntry& file);
  void start_pipeline(const ExtractionPlan& plan);
  // `times_set`: the times are already on the file.
  void restore_metadata(const PlannedEntry& planned, bool times_set = false);

  platform::FileSystem& files_;
  Archive& archive_;
  const DecodeContext& context_;
  const ProgressCallback& progress_;
  ExtractResult& result_;
  std::string destination_;
  std::set<std::string> made_;  // directories known to exist
  std::vector<std::uint8_t> buffer_;
  unsigned threads_;
  bool default_threads_;  // the caller left the count to us: small extractions get none
  std::unique_ptr<DecodePipeline> pipeline_;  // decodes ahead when threads_ > 1
  std::vector<std::size_t> visit_of_;         // per entry of the archive, for the pipeline
  std::size_t visit_ = 0;
  std::unique_ptr<InStream> folder_;
  std::size_t folder_index_ = 0;
  std::uint64_t folder_pos_ = 0;
  std::optional<std::size_t> broken_folder_;
  ErrorKind broken_kind_ = ErrorKind::none;
  std::uint64_t total_ = 0;
  unsigned temp_counter_ = 0;
};

void Run::fail(const PlannedEntry& planned, ErrorKind kind, const std::string& message,
               std::uint32_t os_error) {
  result_.failures.push_back({entry_display_name(entry(planned)), kind, message, os_error});
}

void Run::report(const std::string& name) {
  if (!progress_) return;
  ProgressReport r{name, result_.bytes_written, total_, false};
  if (!progress_(r)) throw StopRun{};
}

void Run::ensure_directory(const std::string& path, const PlannedEntry* planned) {
  if (made_.count(path)) return;
  if (!files_.is_directory(path) && !files_.create_directory(path)) {
    // The entry's name is converted only here: most calls find the directory already made.
    const std::string entry_name = planned ? entry_display_name(entry(*planned)) : std::string();
    result_.failures.push_back({entry_name, ErrorKind::write_error,
                                "cannot create directory " + path, files_.last_error()});
    throw StopRun{};
  }
  made_.insert(path);
}

void Run::ensure_directory_chain(const std::string& path) {
  // Missing parents of the destination are created on the way; only the last level must work.
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto byte = static_cast<unsigned char>(path[i]);
    if (common::is_lead_byte(byte)) {
      ++i;
      continue;
    }
    if ((byte != '\\' && byte != '/') || i == 0 || path[i - 1] == ':') continue;
    const std::string prefix = path.substr(0, i);
    if (!files_.is_directory(prefix)) files_.create_directory(prefix);
  }
  ensure_directory(path, nullptr);
}

void Run::make_parents(const PlannedEntry& planned) {
  std::string path = destination_;
  for (const std::string& part : planned.parent_parts) {
    path += '\\' + part;
    ensure_directory(path, &planned);
  }
}

std::string Run::directory_of(const PlannedEntry& planned) const {
  std::string path = destination_;
  for (const std::string& part : planned.parent_parts) path += '\\' + part;
  return path;
}

std::unique_ptr<PendingFile> Run::create_temporary(const PlannedEntry& planned) {
  // A short name beside the target: same volume (so putting it in place is a rename), and no
  // longer than most targets' names, so it fits wherever the target fits.
  const std::string directory = directory_of(planned);
  const std::string target = folded_path(planned.path);
  for (int attempt = 0; attempt < k_temp_attempts; ++attempt) {
    char name[16];
    std::snprintf(name, sizeof name, "~jx%04X.tmp", temp_counter_++ & 0xFFFFu);
    const std::string temp = directory + '\\' + name;
    if (folded_path(temp) == target || files_.exists(temp)) continue;
    auto out = files_.open(temp, platform::Access::write, platform::Share::none,
                           platform::Disposition::create_always);
    if (!out) break;
    return std::make_unique<PendingFile>(files_, temp, std::move(out));
  }
  fail(planned, ErrorKind::write_error, "cannot create a temporary file for " + planned.path,
       files_.last_error());
  throw StopRun{};
}

void Run::put_in_place(const PlannedEntry& planned, PendingFile& pending) {
  pending.close();
  if (files_.replace_file(pending.temp_path(), planned.path)) return pending.committed();
  std::uint32_t error = files_.last_error();
  // Overwriting without asking includes files an earlier installation left read-only.
  const auto attributes = files_.get_attributes(planned.path);
  if (attributes && (*attributes & platform::k_attr_directory) == 0 &&
      (*attributes & platform::k_attr_readonly) != 0 &&
      files_.set_attributes(planned.path, platform::k_attr_normal)) {
    if (files_.replace_file(pending.temp_path(), planned.path)) return pending.committed();
    error = files_.last_error();
    files_.set_attributes(planned.path, *attributes);  // the old file stays as it was
  }
  fail(planned, ErrorKind::write_error, "cannot replace " + planned.path, error);
  throw StopRun{};
}

void Run::start_pipeline(const ExtractionPlan& plan) {
  // The folders in the order this run reads them, each with the reads copy_data and folder_at
  // will make, so that the workers decode exactly what is read, in the same reads.
  std::vector<FolderVisit> visits;
  std::uint64_t pos = 0;
  visit_of_.assign(archive_.db.files.size(), 0);
  std::uint64_t decoded = 0;
  const auto add_reads = [&](std::uint64_t count) {
    decoded += count;
    for (; count > 0;) {
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), count));
      visits.back().reads.push_back(n);
      count -= n;
      pos += n;
    }
  };
  for (const PlannedEntry& planned : plan.files) {
    const FileEntry& file = entry(planned);
    if (!file.has_stream || file.size == 0) continue;
    // Stored data has nothing to decode: the writer reads it itself (one copy, no hand-over).
    if (is_stored(archive_.db.streams.folders.at(file.folder))) {
      visit_of_[planned.index] = k_read_directly;
      continue;
    }
    if (visits.empty() || visits.back().folder != file.folder) {
      visits.push_back({file.folder, {}});
      pos = 0;
    }
    visit_of_[planned.index] = visits.size() - 1;
    if (pos < file.offset_in_folder) add_reads(file.offset_in_folder - pos);
    add_reads(file.size);
  }
  // Starting threads costs more than it saves on a small extraction (an installer's own
  // configuration archive, a few small files): that decodes on this thread alone.
  if (default_threads_ && decoded < k_small_extraction) return;
  const unsigned threads = DecodePipeline::affordable_threads(archive_, visits, threads_);
  if (visits.empty() || threads <= 1) return;
  pipeline_ = std::make_unique<DecodePipeline>(archive_, context_, std::move(visits), threads);
}

InStream& Run::folder_at(const FileEntry& file) {
  const std::size_t visit =
      pipeline_ ? visit_of_[static_cast<std::size_t>(&file - archive_.db.files.data())]
                : k_read_directly;
  if (visit != k_read_directly) {
    if (!folder_ || visit_ != visit) {
      folder_.reset();
      folder_ = pipeline_->open_visit(visit);
      visit_ = visit;
      folder_index_ = file.folder;
      folder_pos_ = 0;
    }
  } else if (!folder_ || visit_ != k_read_directly || folder_index_ != file.folder) {
    folder_.reset();
    // Beside decoding threads the archive is read through their lock.
    ArchiveSource& source = pipeline_ ? pipeline_->source() : *archive_.source;
    folder_ = open_folder(source, archive_.data_offset(), archive_.db.streams,
                          archive_.pack_offsets, file.folder, context_);
    visit_ = k_read_directly;
    folder_index_ = file.folder;
    folder_pos_ = 0;
  }
  // Data of entries that were not selected is decoded and dropped.
  while (folder_pos_ < file.offset_in_folder) {
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>(buffer_.size(), file.offset_in_folder - folder_pos_));
    read_exact(*folder_, buffer_.data(), n);
    folder_pos_ += n;
  }
  return *folder_;
}

bool Run::copy_data(const PlannedEntry& planned, platform::File& out) {
  const FileEntry& file = entry(planned);
  if (broken_folder_ == file.folder)
    throw DecodeError(broken_kind_, "earlier data of its block failed");
  InStream& in = folder_at(file);
  std::uint32_t crc = 0;
  for (std::uint64_t left = file.size; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), left));
    read_exact(in, buffer_.data(), n);
    folder_pos_ += n;
    left -= n;
    crc = common::crc32_update(crc, buffer_.data(), n);
    if (!out.write(buffer_.data(), n)) {
      fail(planned, ErrorKind::write_error, "cannot write " + planned.path, files_.last_error());
      throw StopRun{};
    }
    result_.bytes_written += n;
    report(planned.path);
  }
  if (file.crc && crc != *file.crc) {
    const bool encrypted = folder_is_encrypted(archive_.db.streams.folders[file.folder]);
    fail(planned, encrypted ? ErrorKind::wrong_password : ErrorKind::crc_mismatch,
         encrypted ? "CRC mismatch: wrong password?" : "CRC mismatch");
    return false;
  }
  return true;
}

void Run::extract_file(const PlannedEntry& planned) {
  const FileEntry& file = entry(planned);
  make_parents(planned);
  report(planned.path);
  const std::unique_ptr<PendingFile> pending = create_temporary(planned);
  if (file.has_stream && file.size > 0) {
    bool ok = false;
    try {
      ok = copy_data(planned, pending->file());
    } catch (const DecodeError& e) {
      ErrorKind kind = e.kind();
      const Folder& folder = archive_.db.streams.folders[file.folder];
      if (kind == ErrorKind::damaged && folder_is_encrypted(folder))
        kind = ErrorKind::wrong_password;
      fail(planned, kind, e.what());
      broken_folder_ = file.folder;
      broken_kind_ = kind;
      folder_.reset();
    }
    if (!ok) return;  // the temporary file goes; the target stays as it was
  }
  // The times go on through the open file, which saves opening every file a second time. Not
  // a creation time: when the new file takes the name of one it replaces, the system may give
  // it the old file's creation time, so that one is set by path once the file is in place.
  const bool times_set = (file.atime || file.mtime) && !file.ctime &&
                         pending->file().set_times(std::nullopt, file.atime, file.mtime);
  put_in_place(planned, *pending);
  restore_metadata(planned, times_set);
  ++result_.files_written;
}

void Run::restore_metadata(const PlannedEntry& planned, bool times_set) {
  const FileEntry& file = entry(planned);
  if (!times_set && (file.ctime || file.atime || file.mtime))
    files_.set_times(planned.path, file.ctime, file.atime, file.mtime);
  if (file.attributes) {
    std::uint32_t attributes = *file.attributes & k_restored_attributes;
    if (attributes == 0) return;
    if (file.is_directory) attributes |= platform::k_attr_directory;
    files_.set_attributes(planned.path, attributes);
  }
}

void Run::execute(const ExtractionPlan& plan) {
  destination_ = plan.destination;
  total_ = plan.total_bytes;
  buffer_.resize(k_copy_buffer);
  for (const EntryFailure& refused : plan.refused) result_.failures.push_back(refused);
  if (destination_.empty()) {
    // An empty destination would put every entry at the root of the current drive.
    result_.failures.push_back({std::string(), ErrorKind::write_error, "no destination given", 0});
    throw StopRun{};
  }
  ensure_directory_chain(destination_);
  if (threads_ > 1) start_pipeline(plan);
  for (const PlannedEntry& dir : plan.directories) {
    make_parents(dir);
    ensure_directory(dir.path, &dir);
  }
  for (const PlannedEntry& file : plan.files) extract_file(file);
  for (const PlannedEntry& dir : plan.directories) restore_metadata(dir);
}

}  // namespace

DecodeContext password_context(const std::optional<std::string>& password) {
  DecodeContext context;
  if (!password) return context;
  context.password_given = true;
  for (char16_t unit : common::gbk_to_utf16(*password)) {
    context.password_utf16le.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    context.password_utf16le.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return context;
}

ExtractResult extract(platform::FileSystem& files, Archive& archive, const ExtractOptions& options,
                      const DecodeContext& context, const ProgressCallback& progress) {
  ExtractResult result;
  const ExtractionPlan plan = make_plan(archive.db, options);
  Run run(files, archive, context, progress, result, options.threads);
  try {
    run.execute(plan);
  } catch (const StopRun&) {
    result.stopped = true;
  } catch (const DecodeError& e) {
    result.failures.push_back({std::string(), e.kind(), e.what(), 0});
    result.stopped = true;
  } catch (const std::exception& e) {
    result.failures.push_back({std::string(), ErrorKind::damaged, e.what(), 0});
    result.stopped = true;
  } catch (...) {
    result.failures.push_back({std::string(), ErrorKind::damaged, "unexpected failure", 0});
    result.stopped = true;
  }
  run.finish();  // no decoding thread outlives the run
  if (progress) {
    try {
      progress(ProgressReport{std::string(), result.bytes_written, plan.total_bytes, true});
    } catch (...) {
      result.stopped = true;  // the run is over anyway; nothing escapes the engine
    }
  }
  result.complete = result.failures.empty() && !result.stopped;
  return result;
}

ExtractResult extract_file(platform::FileSystem& files, const std::string& archive_path,
                           const ExtractOptions& options,
                           const std::optional<std::string>& password,
                           const ProgressCallback& progress) {
  const DecodeContext context = password_context(password);
  OpenResult opened = open_archive(files, archive_path, context);
  if (!opened.archive) {
    ExtractResult result;
    result.stopped = true;
    result.failures.push_back({std::string(), opened.error, opened.message, 0});
    if (progress) progress(ProgressReport{std::string(), 0, 0, true});
    return result;
  }
  return extract(files, *opened.archive, options, context, progress);
}

}  // namespace jev::archive
