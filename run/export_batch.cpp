#include "run/export_batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "run/export_names.h"
#include "run/fs_platform.h"
#include "run/private_file.h"
#include "run/processors.h"

namespace quillory::testing_hooks {
// Set only by tests, through run/testing/save_hooks.h: 0 follows the machine.
unsigned export_threads = 0;
extern std::optional<std::uint64_t> (*export_free_space)(const std::filesystem::path& folder);
}  // namespace quillory::testing_hooks

namespace quillory {
namespace {

// Room left over per file for what a file system spends beyond the bytes
// (blocks rounded up, extent trees).
constexpr std::uint64_t kSlackPerFile = 1 << 20;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max()
                                                            : a + b;
}

// The folder the jobs are made in when they may be made side by side.
//
// Made in order, each save checks its floor against the room that the saves
// before it left, and a full disk fails whichever save meets it first.
// Made side by side, the saves would meet a full disk in another order. So
// this is only done when the disk holds every job at its ceiling: then no
// save in the order would have been refused or met a full disk either.
std::optional<std::filesystem::path> side_by_side_folder(std::span<const ExportJob> jobs,
                                                         unsigned threads) {
  if (threads < 2 || jobs.size() < 2) return std::nullopt;
  const std::filesystem::path parent = jobs.front().target.parent_path();
  std::uint64_t need = 0;
  for (const ExportJob& job : jobs) {
    if (job.target.parent_path() != parent) return std::nullopt;
    need = saturating_add(need, saturating_add(job.size_ceiling, kSlackPerFile));
  }
  // The first save would make the folder just the same.
  if (!parent.empty()) {
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) return std::nullopt;
  }
  const std::filesystem::path folder = folder_of(jobs.front().target);
  const auto free = testing_hooks::export_free_space(folder);
  if (!free || *free < need) return std::nullopt;
  if (!unnamed_files_usable() || !platform::FreshFile::create_unnamed(folder)) return std::nullopt;
  return folder;
}

// Refuses every byte once the batch has stopped, so that a producer whose
// export will be thrown away ends early.
class StoppableSink final : public ByteSink {
 public:
  StoppableSink(ByteSink& sink, const std::atomic<bool>& stop) : sink_(sink), stop_(stop) {}
  bool write(std::string_view bytes) override {
    return !stop_.load(std::memory_order_relaxed) && sink_.write(bytes);
  }
  bool patch(std::uint64_t offset, std::string_view bytes) override {
    return !stop_.load(std::memory_order_relaxed) && sink_.patch(offset, bytes);
  }

 private:
  ByteSink& sink_;
  const std::atomic<bool>& stop_;
};

class SideBySide {
 public:
  SideBySide(std::span<const ExportJob> jobs, std::filesystem::path folder, unsigned threads)
      : jobs_(jobs), folder_(std::move(folder)), made_(jobs.size()), done_(jobs.size(), false) {
    const std::size_t workers = std::min<std::size_t>(threads, jobs.size());
    workers_.reserve(workers);
    try {
      for (std::size_t w = 0; w < workers; ++w) workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // No more threads to be had: those that started do all the work.
    }
  }
  SideBySide(const SideBySide&) = delete;
  SideBySide& operator=(const SideBySide&) = delete;
  // Also on the way out of a throw: the producers read the caller's tables.
  ~SideBySide() {
    stop_ = true;
    for (std::thread& worker : workers_) worker.join();
  }

  void save_in_order(const TakeOutcome& take) {
    if (workers_.empty()) work();
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
      MadeExport made = wait_for(i);
      if (!take(i, save_made_export(jobs_[i].target, std::move(made), jobs_[i].produce))) return;
    }
  }

 private:
  void work() {
    for (;;) {
      const std::size_t i = next_.fetch_add(1);
      if (i >= jobs_.size()) return;
      MadeExport made;
      if (!stop_) {
        const ExportProducer& produce = jobs_[i].produce;
        try {
          made = make_export(folder_, [this, &produce](ByteSink& sink) {
            StoppableSink stoppable(sink, stop_);
            return produce(stoppable);
          });
        } catch (...) {
          made.failure = std::current_exception();
        }
      }
      {
        const std::lock_guard lock(mutex_);
        made_[i] = std::move(made);
        done_[i] = true;
      }
      ready_.notify_all();
    }
  }

  MadeExport wait_for(std::size_t i) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return done_[i]; });
    return std::move(made_[i]);
  }

  std::span<const ExportJob> jobs_;
  std::filesystem::path folder_;
  std::atomic<bool> stop_ = false;
  std::atomic<std::size_t> next_ = 0;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<MadeExport> made_;
  std::vector<bool> done_;
  std::vector<std::thread> workers_;
};

}  // namespace

unsigned export_threads() {
  if (testing_hooks::export_threads != 0) return testing_hooks::export_threads;
  return usable_processors();
}

void save_exports(std::span<const ExportJob> jobs, const TakeOutcome& take) {
  const unsigned threads = export_threads();
  if (auto folder = side_by_side_folder(jobs, threads)) {
    SideBySide(jobs, std::move(*folder), threads).save_in_order(take);
    return;
  }
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (!take(i, save_export_stream(jobs[i].target, jobs[i].produce, jobs[i].size_floor))) return;
  }
}

}  // namespace quillory
