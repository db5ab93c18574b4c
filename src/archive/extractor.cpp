// Writing the planned entries: directories first, then files in archive order while each
// folder's output streams through; times of directories last, since writing files into a
// directory changes its own times. Each file is written under a temporary name beside its
// target and takes the target's place only once its data checked out (a staged run leaves it
// there for the caller), so a failed or stopped run never leaves a half-written file and never
// destroys the file that was there before. Nothing is written through a link the run did not
// make.
#include "archive/extractor.h"

#include <memory>

#include "archive/extraction_plan.h"
#include "archive/folder_decoder.h"
#include "archive/output_folders.h"
#include "archive/parallel_decoder.h"
#include "archive/staged_files.h"
#include "archive/temporary_file.h"
#include "common/codepage.h"
#include "common/crc32.h"
#include "common/gbk_text.h"

namespace jev::archive {
namespace {

constexpr std::size_t k_copy_buffer = 1u << 20;
// The visit of an entry whose folder the writer reads itself, beside the decoding threads.
constexpr std::size_t k_read_directly = SIZE_MAX;
// Attribute bits restored on extracted entries: read-only, hidden, system, archive.
constexpr std::uint32_t k_restored_attributes = 0x27;

// A folder of stored data only: nothing to decode, nothing to gain from a thread.
bool is_stored(const Folder& folder) {
  return folder.coders.size() == 1 && folder.coders[0].method_id == method::copy;
}

// Thrown inside the run when it cannot go on (write error, caller's stop).
struct StopRun {};

class Run {
 public:
  Run(platform::FileSystem& files, Archive& archive, const DecodeContext& context,
      const ProgressCallback& progress, ExtractResult& result, const ExtractOptions& options)
      : files_(files),
        archive_(archive),
        context_(context),
        progress_(progress),
        result_(result),
        folders_(files, options.remove_debris, result.created_directories),
        staged_(options.staged),
        staged_files_(files, result.staged),
        remove_debris_(options.remove_debris),
        threads_(decode_threads(options.threads)),
        default_threads_(options.threads == 0) {}

  void execute(const ExtractionPlan& plan);
  // Stops and joins the decoding threads, if any.
  void finish() noexcept {
    folder_.reset();
    pipeline_.reset();
  }
  // After a failed or stopped staged run: its temporary files go.
  void discard_staged() { staged_files_.discard(); }

 private:
  const FileEntry& entry(const PlannedEntry& planned) const {
    return archive_.db.files[planned.index];
  }
  void fail(const PlannedEntry& planned, ErrorKind kind, const std::string& message,
            std::uint32_t os_error = 0);
  void report(const std::string& name);
  // The folder `path` inside `parent`; stops the run when it cannot be made.
  OutputFolder& enter(OutputFolder& parent, const std::string& path, const std::string& name,
                      const PlannedEntry& planned);
  // The folder `planned` goes into, made where missing; `path` receives its path.
  OutputFolder& parent_folder(const PlannedEntry& planned, std::string& path);
  bool make_directory(const PlannedEntry& planned);
  // False when the entry is refused because it would be written through a link.
  bool check_target(const PlannedEntry& planned, const OutputFolder& folder,
                    const std::string& directory);
  void extract_file(const PlannedEntry& planned);
  std::unique_ptr<PendingFile> create_temporary(const PlannedEntry& planned,
                                                const std::string& directory);
  void put_in_place(const PlannedEntry& planned, PendingFile& pending);
  void stage(const PlannedEntry& planned, PendingFile& pending);
  bool copy_data(const PlannedEntry& planned, platform::File* out);
  InStream& folder_at(const FileEntry& file);
  void start_pipeline(const ExtractionPlan& plan);
  // `times_set`: the times are already on the file at `path`.
  void restore_metadata(const FileEntry& file, const std::string& path, bool times_set = false);

  platform::FileSystem& files_;
  Archive& archive_;
  const DecodeContext& context_;
  const ProgressCallback& progress_;
  ExtractResult& result_;
  std::string destination_;
  OutputFolders folders_;
  OutputFolder* destination_folder_ = nullptr;
  bool staged_;
  StagedFiles staged_files_;
  bool remove_debris_;
  TemporaryNames temp_names_;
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

OutputFolder& Run::enter(OutputFolder& parent, const std::string& path, const std::string& name,
                         const PlannedEntry& planned) {
  OutputFolder* folder = folders_.enter(parent, path, name);
  if (folder) return *folder;
  fail(planned, ErrorKind::write_error, "cannot create directory " + path, files_.last_error());
  throw StopRun{};
}

OutputFolder& Run::parent_folder(const PlannedEntry& planned, std::string& path) {
  path = destination_;
  OutputFolder* folder = destination_folder_;
  for (const std::string& part : planned.parent_parts) {
    path += '\\';
    path += part;
    folder = &enter(*folder, path, part, planned);
  }
  return *folder;
}

bool Run::make_directory(const PlannedEntry& planned) {
  std::string parent;
  OutputFolder& folder = parent_folder(planned, parent);
  const OutputFolder& made =
      enter(folder, planned.path, planned.path.substr(parent.size() + 1), planned);
  if (!made.link) return true;
  fail(planned, ErrorKind::unsafe_path, "name leads through the link " + made.link_path);
  return false;
}

bool Run::check_target(const PlannedEntry& planned, const OutputFolder& folder,
                       const std::string& directory) {
  if (folder.link) {
    fail(planned, ErrorKind::unsafe_path, "name leads through the link " + folder.link_path);
    return false;
  }
  if (folder.links.empty() && (!staged_ || folder.directories.empty())) return true;
  const std::string name = folded_name(planned.path.substr(directory.size() + 1));
  if (folder.links.count(name)) {
    fail(planned, ErrorKind::unsafe_path, "target is a link: " + planned.path);
    return false;
  }
  if (folder.directories.count(name)) {
    // What replacing would find when the caller swaps the file in, said now.
    fail(planned, ErrorKind::write_error, "cannot replace " + planned.path,
         platform::k_error_access_denied);
    throw StopRun{};
  }
  return true;
}

std::unique_ptr<PendingFile> Run::create_temporary(const PlannedEntry& planned,
                                                   const std::string& directory) {
  auto pending = temp_names_.create(files_, directory, planned.path.substr(directory.size() + 1));
  if (pending) return pending;
  fail(planned, ErrorKind::write_error, "cannot create a temporary file for " + planned.path,
       files_.last_error());
  throw StopRun{};
}

void Run::put_in_place(const PlannedEntry& planned, PendingFile& pending) {
  pending.close();
  if (files_.replace_file(pending.temp_path(), planned.path)) return pending.keep();
  std::uint32_t error = files_.last_error();
  // Overwriting without asking includes files an earlier installation left read-only.
  const auto attributes = files_.get_attributes(planned.path);
  if (attributes && (*attributes & platform::k_attr_directory) == 0 &&
      (*attributes & platform::k_attr_readonly) != 0 &&
      files_.set_attributes(planned.path, platform::k_attr_normal)) {
    if (files_.replace_file(pending.temp_path(), planned.path)) return pending.keep();
    error = files_.last_error();
    files_.set_attributes(planned.path, *attributes);  // the old file stays as it was
  }
  fail(planned, ErrorKind::write_error, "cannot replace " + planned.path, error);
  throw StopRun{};
}

void Run::stage(const PlannedEntry& planned, PendingFile& pending) {
  // Everything goes on the temporary file, so that the caller's rename carries it over.
  const FileEntry& file = entry(planned);
  const bool times_set = (file.ctime || file.atime || file.mtime) &&
                         pending.file().set_times(file.ctime, file.atime, file.mtime);
  pending.close();
  restore_metadata(file, pending.temp_path(), times_set);
  staged_files_.add(pending.temp_path(), planned.path);
  pending.keep();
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

bool Run::copy_data(const PlannedEntry& planned, platform::File* out) {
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
    if (!out) continue;  // a refused entry: its data is read in the same reads, and dropped
    crc = common::crc32_update(crc, buffer_.data(), n);
    if (!out->write(buffer_.data(), n)) {
      fail(planned, ErrorKind::write_error, "cannot write " + planned.path, files_.last_error());
      throw StopRun{};
    }
    result_.bytes_written += n;
    report(planned.path);
  }
  if (out && file.crc && crc != *file.crc) {
    const bool encrypted = folder_is_encrypted(archive_.db.streams.folders[file.folder]);
    fail(planned, encrypted ? ErrorKind::wrong_password : ErrorKind::crc_mismatch,
         encrypted ? "CRC mismatch: wrong password?" : "CRC mismatch");
    return false;
  }
  return true;
}

void Run::extract_file(const PlannedEntry& planned) {
  const FileEntry& file = entry(planned);
  std::string directory;
  OutputFolder& into = parent_folder(planned, directory);
  folders_.prepare(into, directory);
  const bool allowed = check_target(planned, into, directory);
  if (allowed) report(planned.path);
  const std::unique_ptr<PendingFile> pending =
      allowed ? create_temporary(planned, directory) : nullptr;
  if (file.has_stream && file.size > 0) {
    bool ok = false;
    try {
      ok = copy_data(planned, pending ? &pending->file() : nullptr);
    } catch (const DecodeError& e) {
      ErrorKind kind = e.kind();
      const Folder& folder = archive_.db.streams.folders[file.folder];
      if (kind == ErrorKind::damaged && folder_is_encrypted(folder))
        kind = ErrorKind::wrong_password;
      // A refused entry has failed already; the damage is the next entry's to report.
      if (pending) fail(planned, kind, e.what());
      broken_folder_ = file.folder;
      broken_kind_ = kind;
      folder_.reset();
    }
    if (!ok) return;  // the temporary file goes; the target stays as it was
  }
  if (!pending) return;
  if (staged_) {
    stage(planned, *pending);
  } else {
    // The times go on through the open file, which saves opening every file a second time.
    // Not a creation time: when the new file takes the name of one it replaces, the system
    // may give it the old file's creation time, so that one is set by path once the file is
    // in place.
    const bool times_set = (file.atime || file.mtime) && !file.ctime &&
                           pending->file().set_times(std::nullopt, file.atime, file.mtime);
    put_in_place(planned, *pending);
    restore_metadata(file, planned.path, times_set);
  }
  ++result_.files_written;
}

void Run::restore_metadata(const FileEntry& file, const std::string& path, bool times_set) {
  if (!times_set && (file.ctime || file.atime || file.mtime))
    files_.set_times(path, file.ctime, file.atime, file.mtime);
  if (file.attributes) {
    std::uint32_t attributes = *file.attributes & k_restored_attributes;
    if (attributes == 0) return;
    if (file.is_directory) attributes |= platform::k_attr_directory;
    files_.set_attributes(path, attributes);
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
  destination_folder_ = folders_.destination(destination_);
  if (!destination_folder_) {
    result_.failures.push_back({std::string(), ErrorKind::write_error,
                                "cannot create directory " + destination_, files_.last_error()});
    throw StopRun{};
  }
  if (remove_debris_) folders_.prepare(*destination_folder_, destination_);
  if (threads_ > 1) start_pipeline(plan);
  std::vector<bool> made(plan.directories.size());
  for (std::size_t i = 0; i < plan.directories.size(); ++i) {
    made[i] = make_directory(plan.directories[i]);
  }
  for (const PlannedEntry& file : plan.files) extract_file(file);
  for (std::size_t i = 0; i < plan.directories.size(); ++i) {
    const PlannedEntry& dir = plan.directories[i];
    if (made[i]) restore_metadata(entry(dir), dir.path);
  }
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
  Run run(files, archive, context, progress, result, options);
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
  if (!result.complete) run.discard_staged();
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
