// The decode-ahead pipeline: units of work in reading order, a few workers, bounded buffers.
#include "archive/parallel_decoder.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include "archive/folder_decoder.h"
#include "archive/lzma2_segments.h"
#include "archive/lzma_decoder.h"
#include "archive/window_pool.h"

namespace jev::archive {
namespace {

// A default count above this is cut to it: the threads beyond would find no unit to decode
// on any payload of a sane size, and each window costs memory.
constexpr unsigned k_max_default_threads = 64;
// LZMA2 resets closer together than this are decoded as one unit.
constexpr std::uint64_t k_min_segment = std::uint64_t{1} << 20;
// Units started ahead of the one being read, per thread.
constexpr std::size_t k_units_ahead_per_thread = 8;
// Consumed blocks kept for reuse (each at most one read or one decoding step: 1 MiB).
constexpr std::size_t k_spare_blocks = 4;

// An archive source shared by the workers and the calling thread.
class LockedSource : public ArchiveSource {
 public:
  explicit LockedSource(ArchiveSource& inner) : inner_(inner) {}
  std::uint64_t size() const override { return inner_.size(); }
  bool read_at(std::uint64_t offset, void* out, std::size_t count) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return inner_.read_at(offset, out, count);
  }

 private:
  ArchiveSource& inner_;
  std::mutex mutex_;
};

// Output of a unit waiting to be read: a block of its own, or bytes in the unit's window.
struct Piece {
  DecodedBlock block;  // empty for bytes in the window
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// One unit: a whole visit read in its series of reads, or one segment of an LZMA2 stream.
struct Job {
  std::size_t index = 0;  // position in the pipeline's order
  std::size_t visit = 0;
  bool last = false;  // the visit's last unit
  bool segment = false;
  std::size_t coder = 0;  // a segment's: the folder's LZMA2 coder whose output it is
  lzma2_segment part;
  std::uint64_t packed_offset = 0;  // source offset of the LZMA2 stream
  std::size_t window = 0;
  // Guarded by the pipeline's mutex.
  std::deque<Piece> pieces;
  std::size_t front_used = 0;
  std::size_t copied = 0;  // bytes in blocks not yet read: what the budgets count
  // The window that pieces point into, kept with its slot from the end of the decoding until
  // the unit is dropped.
  lzma_window_store kept;
  bool keeps_slot = false;
  bool started = false;
  bool finished = false;
  bool dropped = false;  // the calling thread is past it
  std::exception_ptr error;
};

// True when the segment decodes straight through its window: it fits, and no dictionary
// reset inside it sends the decoder back to the window's start over bytes not yet read.
bool decodes_in_place(ArchiveSource& source, const Job& job) {
  if (job.part.unpacked_size == 0 || job.part.unpacked_size > job.window) return false;
  lzma2_segment_scanner resets(source, job.packed_offset + job.part.packed_begin,
                               job.part.packed_end - job.part.packed_begin, job.part.unpacked_size,
                               job.window, 1);
  const std::optional<lzma2_segment> first = resets.next();
  return first && resets.finished() && first->unpacked_size == job.part.unpacked_size;
}

// The processors this process may run on: its affinity mask where the system gives one (a run
// under taskset, or in a container held to a few cores), else every processor.
unsigned usable_cores() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  return std::thread::hardware_concurrency();
}

}  // namespace

unsigned decode_threads(unsigned requested) {
  if (requested > 0) return requested;
  return std::clamp(usable_cores(), 1u, k_max_default_threads);
}

struct DecodePipeline::State {
  State(Archive& a, const DecodeContext& c, std::vector<FolderVisit> v, unsigned t)
      : archive(a),
        locked(*a.source),
        context(c),
        visits(std::move(v)),
        threads(t),
        windows(t + k_extra_windows) {}

  ~State() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    start_cv.notify_all();
    budget_cv.notify_all();
    for (std::thread& worker : workers) worker.join();
  }

  Job& job_at(std::size_t index) { return *jobs[index - base]; }

  // Appends the next unit in reading order; false when there is none. Under the mutex.
  bool create_job() {
    if (next_visit < min_visit) {
      next_visit = min_visit;
      scanner.reset();
      split.reset();
    }
    if (next_visit >= visits.size()) return false;
    const StreamsInfo& info = archive.db.streams;
    auto job = std::make_shared<Job>();
    job->index = base + jobs.size();
    job->visit = next_visit;
    if (!scanner) {
      split = splittable_lzma2(info, visits[next_visit].folder);
      if (split) {
        const std::uint64_t offset =
            archive.data_offset() + archive.pack_offsets.at(split->pack_stream);
        scanner = std::make_unique<lzma2_segment_scanner>(
            locked, offset, info.pack_sizes.at(split->pack_stream), split->unpack_size,
            split->window, k_min_segment);
      }
    }
    if (scanner) {
      const std::optional<lzma2_segment> part = scanner->next();
      job->segment = true;
      job->coder = split->coder;
      job->part = part.value_or(lzma2_segment{});
      job->packed_offset = archive.data_offset() + archive.pack_offsets.at(split->pack_stream);
      job->window = split->window;
      job->last = !part || scanner->finished();
    } else {
      job->last = true;
    }
    if (job->last) {
      scanner.reset();
      split.reset();
      ++next_visit;
    }
    jobs.push_back(std::move(job));
    return true;
  }

  // Drops the units before `index` and makes `index` the one being read. Under the mutex.
  void advance_to(std::size_t index) {
    if (index <= current) return;
    current = index;
    while (!jobs.empty() && base < current) {
      Job& job = *jobs.front();
      job.dropped = true;
      // A unit still decoding gives its window back itself when it ends.
      if (job.finished && job.keeps_slot) release(job.kept);
      job.keeps_slot = false;
      jobs.pop_front();
      ++base;
    }
    // One more unit may start; and a worker waiting for the budget may now be the current.
    start_cv.notify_one();
    if (budget_waiters > 0) budget_cv.notify_all();
  }

  // Makes sure the unit `index` exists; false when there is none. Under the mutex.
  bool ensure_job(std::size_t index) {
    while (index >= base + jobs.size()) {
      if (!create_job()) return false;
    }
    return true;
  }

  // Frees a slot and its window for the next unit. Under the mutex.
  void release(lzma_window_store& window) {
    windows.give_back(std::move(window));
    window = lzma_window_store{};
    start_cv.notify_one();
  }

  // Wakes the calling thread when `job` is what it reads. Under the mutex.
  void changed(const Job& job) {
    if (job.index == current) reader_cv.notify_one();
  }

  void worker() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      std::shared_ptr<Job> job;
      lzma_window_store window;
      try {
        start_cv.wait(lock, [&] { return stopping || startable(); });
        if (stopping) break;
        job = jobs[next_start - base];
        ++next_start;
        window = windows.take();
      } catch (...) {
        break;  // the calling thread meets the same failure when it creates the unit
      }
      job->started = true;
      // Another worker may start the next unit: they are told one at a time.
      if (windows.slot_free()) start_cv.notify_one();
      lock.unlock();
      std::exception_ptr error;
      try {
        run(*job, window);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      job->finished = true;
      job->error = error;
      if (job->keeps_slot && !job->dropped) {
        job->kept = std::move(window);
      } else {
        job->keeps_slot = false;
        release(window);
      }
      changed(*job);
    }
    --alive;
    reader_cv.notify_one();
  }

  // True when a worker may start the unit at next_start (created on the way). Under the mutex.
  bool startable() {
    if (next_start < current) next_start = current;
    if (next_start >= current + threads * k_units_ahead_per_thread) return false;
    return windows.slot_free() && ensure_job(next_start);
  }

  // True when the blocks of `job` are within the budgets: the unit being read has its own;
  // those ahead share one, in reading order, so that the next to be read fills first. Under
  // the mutex.
  bool within_budget(const Job& job) {
    if (job.index == current) return job.copied < k_current_budget;
    std::size_t ahead = 0;
    for (std::size_t i = current + 1; i <= job.index && i < base + jobs.size(); ++i)
      ahead += job_at(i).copied;
    return ahead < k_ahead_budget;
  }

  // Adds one block of a unit's output once the budget allows; false when the unit was dropped.
  bool push_block(Job& job, DecodedBlock&& block) {
    if (block.empty()) return true;
    std::unique_lock<std::mutex> lock(mutex);
    ++budget_waiters;
    budget_cv.wait(lock, [&] { return stopping || job.dropped || within_budget(job); });
    --budget_waiters;
    if (stopping || job.dropped) return false;
    job.copied += block.size();
    Piece piece;
    piece.size = block.size();
    piece.block = std::move(block);
    piece.data = piece.block.data();
    job.pieces.push_back(std::move(piece));
    changed(job);
    return true;
  }

  // Adds bytes that stay in the unit's window until they are read; false when the unit was
  // dropped.
  bool push_in_place(Job& job, const std::uint8_t* data, std::size_t size) {
    if (size == 0) return true;
    const std::lock_guard<std::mutex> lock(mutex);
    if (stopping || job.dropped) return false;
    job.pieces.push_back(Piece{DecodedBlock{}, data, size});
    changed(job);
    return true;
  }

  // A block of `size` bytes (contents undefined), from the spare ones when there are.
  DecodedBlock new_block(std::size_t size) {
    DecodedBlock block;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      if (!spare.empty()) {
        block = std::move(spare.back());
        spare.pop_back();
      }
    }
    block.clear();
    block.resize(size);
    return block;
  }

  // The slot's window made large enough for `size`; an empty store when memory runs out (the
  // decoder then allocates its own, and fails as decoding in place would).
  static void make_window(lzma_window_store& window, std::size_t size) {
    if (window.window && window.size >= size) return;
    window = lzma_window_store{};
    window.window.reset(new (std::nothrow) std::uint8_t[size]);
    if (window.window) window.size = size;
  }

  void run(Job& job, lzma_window_store& window) {
    if (job.segment) return run_segment(job, window);
    // A whole folder makes its own decoders: the slot's window goes first, so that a unit
    // never holds two.
    window = lzma_window_store{};
    const FolderVisit& visit = visits[job.visit];
    const std::unique_ptr<InStream> stream =
        open_folder(locked, archive.data_offset(), archive.db.streams, archive.pack_offsets,
                    visit.folder, context);
    for (const std::size_t size : visit.reads) {
      DecodedBlock block = new_block(size);
      read_exact(*stream, block.data(), size);
      if (!push_block(job, std::move(block))) return;
    }
  }

  // A segment decodes into the slot's window. Where it goes straight through (the usual
  // case: the parts a multithreaded archiver writes are one dictionary each), its output is
  // read from there, and the window stays with the unit until then; otherwise each step is
  // copied out. The decoder takes the whole window from `window` at its first step and gives
  // it back when it ends, also when it fails.
  void run_segment(Job& job, lzma_window_store& window) {
    make_window(window, job.window);
    const std::uint8_t* base = window.window.get();
    bool in_place = base != nullptr && decodes_in_place(locked, job);
    std::size_t done = 0;
    const auto sink = [&](const std::uint8_t* data, std::size_t size) {
      if (in_place && data == base + done && done + size <= job.window) {
        done += size;
        return push_in_place(job, data, size);
      }
      DecodedBlock block = new_block(size);
      std::memcpy(block.data(), data, size);
      return push_block(job, std::move(block));
    };
    {
      const std::lock_guard<std::mutex> lock(mutex);
      job.keeps_slot = in_place;
    }
    auto input = std::make_unique<PackStream>(locked, job.packed_offset + job.part.packed_begin,
                                              job.part.packed_end - job.part.packed_begin);
    decode_lzma2_segment(std::move(input), job.part, job.window, &window, sink);
  }

  // Copies out of the front piece of the unit being read. Under the mutex.
  std::size_t take_front(Job& job, std::uint8_t* out, std::size_t count) {
    Piece& piece = job.pieces.front();
    const std::size_t n = std::min(count, piece.size - job.front_used);
    std::memcpy(out, piece.data + job.front_used, n);
    job.front_used += n;
    const bool block = !piece.block.empty();
    if (block) job.copied -= n;
    if (job.front_used == piece.size) {
      // Kept for the workers' next blocks: fresh ones would cost their page faults anew.
      if (block && spare.size() < k_spare_blocks) spare.push_back(std::move(piece.block));
      job.pieces.pop_front();
      job.front_used = 0;
      if (block && budget_waiters > 0) budget_cv.notify_all();
    }
    return n;
  }

  // The calling thread's read of the units of visit `visit`, from the current one on.
  std::size_t read(std::size_t visit, std::uint8_t* out, std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    std::size_t done = 0;
    while (done < count) {
      if (!ensure_job(current)) break;
      Job& job = job_at(current);
      if (job.visit != visit) break;
      if (!job.pieces.empty()) {
        done += take_front(job, out + done, count - done);
        continue;
      }
      if (job.finished) {
        // The bytes of this read go with the failure, as they would without the pipeline.
        if (job.error) std::rethrow_exception(job.error);
        if (job.last) break;
        advance_to(current + 1);
        continue;
      }
      if (!job.started && alive == 0)
        throw DecodeError(ErrorKind::damaged, "the decoding threads could not run");
      reader_cv.wait(lock);
    }
    return done;
  }

  Archive& archive;
  LockedSource locked;
  const DecodeContext& context;
  std::vector<FolderVisit> visits;
  std::size_t threads;

  std::mutex mutex;
  std::condition_variable start_cv;   // workers waiting for a unit to start
  std::condition_variable budget_cv;  // workers waiting for room for a block
  std::condition_variable reader_cv;  // the calling thread, waiting for the unit it reads
  std::size_t budget_waiters = 0;
  std::deque<std::shared_ptr<Job>> jobs;  // jobs.front() has index `base`
  std::vector<DecodedBlock> spare;        // consumed blocks, for reuse
  WindowPool windows;
  std::size_t base = 0;
  std::size_t current = 0;     // the unit being read
  std::size_t next_start = 0;  // the next unit for a worker
  std::size_t next_visit = 0;  // whose units are created next
  std::size_t min_visit = 0;   // earlier visits are dropped
  std::optional<SplittableCoder> split;
  std::unique_ptr<lzma2_segment_scanner> scanner;
  bool stopping = false;
  std::size_t alive = 0;
  std::vector<std::thread> workers;
};

namespace {

class VisitStream : public InStream {
 public:
  VisitStream(DecodePipeline::State& state, std::size_t visit) : state_(state), visit_(visit) {}
  std::size_t read(std::uint8_t* out, std::size_t count) override {
    return state_.read(visit_, out, count);
  }

 private:
  DecodePipeline::State& state_;
  std::size_t visit_;
};

}  // namespace

DecodePipeline::DecodePipeline(Archive& archive, const DecodeContext& context,
                               std::vector<FolderVisit> visits, unsigned threads)
    : state_(std::make_unique<State>(archive, context, std::move(visits), std::max(threads, 1u))) {
  State& state = *state_;
  for (unsigned i = 0; i < state.threads; ++i) {
    try {
      const std::lock_guard<std::mutex> lock(state.mutex);
      state.workers.emplace_back([&state] { state.worker(); });
      ++state.alive;
    } catch (const std::system_error&) {
      if (state.workers.empty()) throw;
      break;  // fewer threads than asked for
    }
  }
}

DecodePipeline::~DecodePipeline() = default;

unsigned DecodePipeline::affordable_threads(const Archive& archive,
                                            const std::vector<FolderVisit>& visits,
                                            unsigned threads) {
  std::uint64_t largest = 1;
  for (const FolderVisit& visit : visits) {
    std::uint64_t memory = 0;
    for (const CoderSpec& coder : archive.db.streams.folders.at(visit.folder).coders)
      memory += decoder_memory(coder);
    largest = std::max(largest, memory);
  }
  const std::uint64_t fit = max_lzma_window() / largest;
  if (fit <= k_extra_windows + 1) return 1;
  return static_cast<unsigned>(std::min<std::uint64_t>(threads, fit - k_extra_windows));
}

ArchiveSource& DecodePipeline::source() {
  return state_->locked;
}

std::unique_ptr<InStream> DecodePipeline::open_visit(std::size_t visit) {
  State& state = *state_;
  std::shared_ptr<Job> first;
  {
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (visit > state.min_visit) state.min_visit = visit;
    // Units of visits before this one are no longer read.
    while (state.ensure_job(state.current) && state.job_at(state.current).visit < visit)
      state.advance_to(state.current + 1);
    if (!state.ensure_job(state.current) || state.job_at(state.current).visit != visit)
      throw DecodeError(ErrorKind::damaged, "folder visited out of order");
    first = state.jobs[state.current - state.base];
  }
  if (!first->segment) return std::make_unique<VisitStream>(state, visit);
  // The folder's graph runs here, with the LZMA2 stream's output coming from the units.
  const Archive& archive = state.archive;
  const std::size_t split_coder = first->coder;
  return open_folder(state.locked, archive.data_offset(), archive.db.streams, archive.pack_offsets,
                     state.visits[visit].folder, state.context,
                     [&](std::size_t coder) -> std::unique_ptr<InStream> {
                       if (coder != split_coder) return nullptr;
                       return std::make_unique<VisitStream>(state, visit);
                     });
}

}  // namespace jev::archive
