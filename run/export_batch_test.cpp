#include "run/export_batch.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <map>
#include <mutex>
#include <new>

#include "run/testing/save_hooks.h"
#include "run/testing/temp_folder.h"

namespace quillory {
namespace {

using testing::read_file;
using testing::ScopedHook;
using testing::TempFolder;
using testing::write_file;
namespace fs = std::filesystem;

// What a batch did: each outcome taken, and every entry of the folder with
// its bytes ("<folder>" for a folder).
struct BatchResult {
  std::vector<std::string> outcomes;
  std::map<std::string, std::string> entries;
  friend bool operator==(const BatchResult&, const BatchResult&) = default;
};

std::map<std::string, std::string> entries_of(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    entries[name] = entry.is_directory() ? "<folder>" : read_file(entry.path());
  }
  return entries;
}

ExportProducer bytes_of(std::string bytes) {
  return [bytes = std::move(bytes)](ByteSink& sink) -> std::optional<std::string> {
    // In pieces, with the head patched in last, as the workbook is written.
    sink.write(std::string(std::min<std::size_t>(2, bytes.size()), '\0'));
    for (std::size_t at = 2; at < bytes.size(); at += 1000) {
      if (!sink.write(std::string_view(bytes).substr(at, 1000))) return std::nullopt;
    }
    sink.patch(0, std::string_view(bytes).substr(0, std::min<std::size_t>(2, bytes.size())));
    return std::nullopt;
  };
}

ExportProducer refusing() {
  return [](ByteSink& sink) -> std::optional<std::string> {
    sink.write("half an archive");
    return "too large for its format";
  };
}

ExportProducer throwing() {
  return [](ByteSink& sink) -> std::optional<std::string> {
    sink.write("half of it");
    throw std::bad_alloc();
  };
}

// Four exports shaped like a file's: CSV, workbook, JSON, schema listing.
std::vector<ExportJob> four_jobs(const fs::path& out, ExportProducer workbook = bytes_of("xlsx bytes")) {
  return {{out / "d.csv", bytes_of(std::string(50'000, 'c')), 10, 60'000},
          {out / "d.xlsx", std::move(workbook), 10, 60'000},
          {out / "d.json", bytes_of(std::string(30'000, 'j')), 10, 60'000},
          {out / "d.SCHEMA.txt", bytes_of("schema"), 0, 60'000}};
}

// Runs the jobs with `threads` at once; a failed save stops the batch
// unless it came from a refusal, as for the workbook.
BatchResult run_batch(unsigned threads, const fs::path& out, const std::vector<ExportJob>& jobs) {
  const ScopedHook hook(testing_hooks::export_threads, threads);
  BatchResult result;
  save_exports(jobs, [&](std::size_t job, SaveOutcome outcome) {
    if (outcome) {
      result.outcomes.push_back(std::to_string(job) + " saved as " + outcome->filename().string());
      return true;
    }
    std::string text = run_error_text(outcome.error());
    // The folder differs from run to run; the cases write it as OUT.
    if (const auto at = text.find(out.string()); at != std::string::npos) {
      text.replace(at, out.string().size(), "OUT");
    }
    result.outcomes.push_back(std::to_string(job) + " failed: " + text);
    return text == "too large for its format";
  });
  result.entries = entries_of(out);
  return result;
}

struct BatchCase {
  const char* label;
  void (*prepare)(const fs::path& out);
  ExportProducer workbook;
  std::vector<std::string> outcomes;
  std::set<std::string> names;  // in the folder afterwards
  std::error_code (*naming)(const fs::path& final_path) = nullptr;  // a failure of the naming
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.label; }

class SameAsInOrder : public ::testing::TestWithParam<BatchCase> {};

// Made side by side or one after another, a batch takes the same names,
// reports the same outcomes and leaves the same files with the same bytes,
// also when it stops early. Entries at the temporary names of earlier runs
// stay as they are.
TEST_P(SameAsInOrder, OutcomesNamesAndFilesLeft) {
  const BatchCase& c = GetParam();
  const ScopedHook naming(testing_hooks::before_export_rename, c.naming);
  std::vector<BatchResult> results;
  for (const unsigned threads : {1u, 2u, 4u}) {
    TempFolder tmp;
    const fs::path out = tmp / "out";
    fs::create_directory(out);
    if (c.prepare) c.prepare(out);
    results.push_back(run_batch(threads, out, four_jobs(out, c.workbook)));
    EXPECT_EQ(results.back().outcomes, c.outcomes) << threads << " threads";
    std::set<std::string> names;
    for (const auto& [name, bytes] : results.back().entries) names.insert(name);
    EXPECT_EQ(names, c.names) << threads << " threads";
  }
  EXPECT_EQ(results[1], results[0]);
  EXPECT_EQ(results[2], results[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameAsInOrder,
    ::testing::Values(
        BatchCase{"all_saved", nullptr, bytes_of("xlsx bytes"),
                  {"0 saved as d.csv", "1 saved as d.xlsx", "2 saved as d.json",
                   "3 saved as d.SCHEMA.txt"},
                  {"d.csv", "d.xlsx", "d.json", "d.SCHEMA.txt"}},
        BatchCase{"taken_names_and_stale_temporaries",
                  [](const fs::path& out) {
                    write_file(out / "d.csv", "theirs");
                    write_file(out / "d.json", "theirs");
                    write_file(out / ".d (2).csv.partial", "stale, and longer than the new bytes");
                    write_file(out / ".d.xlsx.partial", "stale");
                  },
                  bytes_of("xlsx bytes"),
                  {"0 saved as d (2).csv", "1 saved as d.xlsx", "2 saved as d (2).json",
                   "3 saved as d.SCHEMA.txt"},
                  {"d.csv", "d (2).csv", "d.xlsx", "d.json", "d (2).json", "d.SCHEMA.txt",
                   ".d (2).csv.partial", ".d.xlsx.partial"}},
        BatchCase{"folder_at_a_temporary_name",
                  [](const fs::path& out) {
                    fs::create_directory(out / ".d.xlsx.partial");
                    write_file(out / ".d.json.partial", "stale of a later export");
                  },
                  bytes_of("xlsx bytes"),
                  {"0 saved as d.csv", "1 saved as d.xlsx", "2 saved as d.json",
                   "3 saved as d.SCHEMA.txt"},
                  {"d.csv", "d.xlsx", "d.json", "d.SCHEMA.txt", ".d.xlsx.partial",
                   ".d.json.partial"}},
        BatchCase{"naming_fails",
                  nullptr,
                  bytes_of("xlsx bytes"),
                  {"0 saved as d.csv", "1 failed: OUT/d.xlsx: No space left on device (os error 28)"},
                  {"d.csv"},
                  [](const fs::path& final_path) {
                    return final_path.extension() == ".xlsx"
                               ? std::make_error_code(std::errc::no_space_on_device)
                               : std::error_code{};
                  }},
        BatchCase{"refusal_goes_on",
                  [](const fs::path& out) { write_file(out / ".d.xlsx.partial", "stale"); },
                  refusing(),
                  {"0 saved as d.csv", "1 failed: too large for its format", "2 saved as d.json",
                   "3 saved as d.SCHEMA.txt"},
                  {"d.csv", "d.json", "d.SCHEMA.txt", ".d.xlsx.partial"}}),
    [](const auto& tc) { return std::string(tc.param.label); });

// A producer that throws (out of memory) ends the batch at its turn: what
// was saved before stays, no temporary file is left, and a later export's
// stale temporary is not touched.
TEST(SameAsInOrder, ThrowAtItsTurnAfterTheEarlierSaves) {
  for (const unsigned threads : {1u, 4u}) {
    TempFolder tmp;
    write_file(tmp / ".d.json.partial", "stale");
    std::vector<std::string> taken;
    const ScopedHook hook(testing_hooks::export_threads, threads);
    const auto jobs = four_jobs(tmp.path(), throwing());
    EXPECT_THROW(save_exports(jobs,
                              [&](std::size_t job, SaveOutcome outcome) {
                                taken.push_back(std::to_string(job) + (outcome ? " saved" : " failed"));
                                return true;
                              }),
                 std::bad_alloc);
    EXPECT_EQ(taken, std::vector<std::string>{"0 saved"}) << threads;
    EXPECT_EQ(testing::folder_names(tmp.path()),
              (std::set<std::string>{"d.csv", ".d.json.partial"}))
        << threads;
    EXPECT_EQ(read_file(tmp / ".d.json.partial"), "stale");
  }
}

// Saves under a file-size limit that the CSV file fits and the JSON export
// does not, in a child process; exits 0 when the JSON export failed with the
// path it was to have, the batch stopped there and only the earlier files stayed.
[[noreturn]] void batch_past_file_size_limit(const fs::path& out, unsigned threads) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{40'000, 40'000};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::vector<ExportJob> jobs = four_jobs(out);
  jobs[0].produce = bytes_of(std::string(20'000, 'c'));
  jobs[2].produce = bytes_of(std::string(50'000, 'j'));
  const BatchResult result = run_batch(threads, out, jobs);
  const bool ok =
      result.outcomes == std::vector<std::string>{"0 saved as d.csv", "1 saved as d.xlsx",
                                                  "2 failed: OUT/d.json"
                                                      ": File too large (os error 27)"} &&
      result.entries.size() == 2 && result.entries.at("d.csv").size() == 20'000;
  std::_Exit(ok ? 0 : 1);
}

TEST(SameAsInOrderDeathTest, WriteCutShortByFileSizeLimit) {
  for (const unsigned threads : {1u, 4u}) {
    TempFolder out;
    EXPECT_EXIT(batch_past_file_size_limit(out.path(), threads), ::testing::ExitedWithCode(0), "")
        << threads;
  }
}

// Whether two producers ever ran at the same time: each waits a while for
// the other to start.
struct Overlap {
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  bool seen = false;

  ExportProducer producer(std::string bytes) {
    return [this, bytes = std::move(bytes)](ByteSink& sink) -> std::optional<std::string> {
      std::unique_lock lock(mutex);
      ++running;
      if (running == 2) seen = true;
      changed.notify_all();
      changed.wait_for(lock, std::chrono::milliseconds(300), [this] { return seen; });
      --running;
      lock.unlock();
      sink.write(bytes);
      return std::nullopt;
    };
  }
};

std::optional<std::uint64_t> a_megabyte_free(const fs::path&) { return 1'000'000; }

struct WhenCase {
  const char* label;
  unsigned threads;
  bool room;  // the disk holds every job at its ceiling
  bool side_by_side;
};

void PrintTo(const WhenCase& c, std::ostream* os) { *os << c.label; }

class WhenSideBySide : public ::testing::TestWithParam<WhenCase> {};

TEST_P(WhenSideBySide, OnlyWithProcessorsAndRoomToSpare) {
  const WhenCase& c = GetParam();
  TempFolder out;
  const ScopedHook room(testing_hooks::export_free_space,
                        c.room ? testing_hooks::export_free_space : &a_megabyte_free);
  Overlap overlap;
  // Ceilings of 400,000 bytes: with the slack per file, more than a megabyte.
  const std::vector<ExportJob> jobs = {{out / "a.csv", overlap.producer("a"), 0, 400'000},
                                       {out / "b.json", overlap.producer("b"), 0, 400'000}};
  const BatchResult result = run_batch(c.threads, out.path(), jobs);
  EXPECT_EQ(result.outcomes, (std::vector<std::string>{"0 saved as a.csv", "1 saved as b.json"}));
  EXPECT_EQ(result.entries, (std::map<std::string, std::string>{{"a.csv", "a"}, {"b.json", "b"}}));
  EXPECT_EQ(overlap.seen, c.side_by_side);
}

INSTANTIATE_TEST_SUITE_P(Cases, WhenSideBySide,
                         ::testing::Values(WhenCase{"two_threads", 2, true, true},
                                           WhenCase{"one_thread", 1, true, false},
                                           WhenCase{"no_room_for_the_ceilings", 4, false, false}),
                         [](const auto& tc) { return std::string(tc.param.label); });

// In order, each export's floor meets the room the saves before it left.
TEST(WhenSideBySide, FloorsAreCheckedInOrderWhenTheDiskIsTight) {
  TempFolder out;
  const ScopedHook room(testing_hooks::export_free_space, &a_megabyte_free);
  const std::vector<ExportJob> jobs = {{out / "a.csv", bytes_of("a"), 1'000, 5'000'000},
                                       {out / "b.json", bytes_of("b"), 2'000'000, 5'000'000}};
  const BatchResult result = run_batch(4, out.path(), jobs);
  ASSERT_EQ(result.outcomes.size(), 2u);
  EXPECT_EQ(result.outcomes[1],
            "1 failed: OUT/b.json: not saved: this export needs at least 2000000 bytes, but only "
            "1000000 bytes are free on the disk that holds " + out.path().string() + ".");
  EXPECT_EQ(result.entries, (std::map<std::string, std::string>{{"a.csv", "a"}}));
}

TEST(ExportThreads, FollowTheProcessorsThisProcessMayUse) {
  const unsigned threads = export_threads();
  EXPECT_GE(threads, 1u);
  EXPECT_LE(threads, std::max(1u, std::thread::hardware_concurrency()));
  const ScopedHook hook(testing_hooks::export_threads, 3u);
  EXPECT_EQ(export_threads(), 3u);
}

}  // namespace
}  // namespace quillory
