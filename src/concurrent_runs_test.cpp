// Several quillory-gui --rescue-run processes at once, exporting databases
// of the same name into one folder, and runs killed in the middle of a save:
// every path a report names holds exactly what that run wrote, and nothing
// else in the folder is made, changed or removed.

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "run/testing/child_process.h"
#include "run/testing/reported_paths.h"
#include "run/testing/rescue_run_args.h"
#include "run/testing/table_files.h"
#include "run/testing/temp_folder.h"

namespace quillory {
namespace {

using testing::Child;
using testing::ChildOptions;
using testing::folder_names;
using testing::read_file;
using testing::reported_paths;
using testing::rescue_run_args;
using testing::TempFolder;
using testing::write_table_file;
namespace fs = std::filesystem;

// The program every child run in this file starts, taken from the QUILLORY_GUI_PATH macro.
const fs::path kProgram = QUILLORY_GUI_PATH;

// A table of `records` rows whose every value names the run it belongs to,
// each text value `padding` characters longer.
fixture::TableFileSpec run_spec(int run, std::uint32_t records, std::size_t padding = 0) {
  fixture::TableFileSpec layout;
  layout.fields = {{1, "Run", 1}, {2, "Row", 2}, {3, "Text", 1}};
  // Rows count from 1; e.g. run 3, row 7 holds "run 3", "7" and "value of row 7 in run 3" plus
  // `padding` dots, so no two runs export the same bytes.
  for (std::uint32_t r = 1; r <= records; ++r) {
    layout.records.push_back({r,
                              {{1, "run " + std::to_string(run)},
                               {2, std::to_string(r)},
                               {3, "value of row " + std::to_string(r) + " in run " +
                                       std::to_string(run) + std::string(padding, '.')}}});
  }
  return layout;
}

// The processors this process may use, to pin each run to one of them.
std::vector<int> usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  // If the affinity cannot be read, the list stays empty.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    }
  }
  // Falls back to processor 0 so the modulo used for pinning never divides by zero.
  if (cpus.empty()) cpus.push_back(0);
  return cpus;
}

// What one run writes when it is alone, by report key.
std::map<std::string, std::string> exports_alone(const fs::path& input, const fs::path& work) {
  // Each lone run writes into its own out folder, so its exports keep the plain data.* names read
  // below.
  const fs::path out = work / "out";
  const auto result =
      testing::run_child(kProgram, rescue_run_args(input, work / "report.json", out));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // Keyed like reported_paths' results, so a reported key looks up its expected bytes directly.
  return {{"csv_path", read_file(out / "data.csv")},
          {"xlsx_path", read_file(out / "data.xlsx")},
          {"json_path", read_file(out / "data.json")},
          {"schema_path", read_file(out / "data.SCHEMA.txt")}};
}

struct Pinning {
  const char* label;
  bool pinned;  // one processor each: the exports are saved one after another
};

void PrintTo(const Pinning& p, std::ostream* os) { *os << p.label; }
// Shared by all three suites; the hidden-source cases pick them by index.
const Pinning kPinnings[] = {{"one_cpu_each", true}, {"unpinned", false}};

class ConcurrentRuns : public ::testing::TestWithParam<Pinning> {};

TEST_P(ConcurrentRuns, EachReportedPathHoldsItsOwnRunsBytes) {
  // Eight runs share one output folder per round, and three rounds repeat this with fresh folders.
  constexpr int kRuns = 8;
  constexpr int kRounds = 3;
  TempFolder tmp;
  const std::vector<int> cpus = usable_cpus();
  std::vector<std::map<std::string, std::string>> expected;
  for (int k = 0; k < kRuns; ++k) {
    const fs::path in = tmp / ("in" + std::to_string(k));
    fs::create_directories(in);
    // 20,000 rows per database so the saves of different runs overlap in time.
    write_table_file(in / "data.fp5", run_spec(k, 20'000));
    fs::create_directories(tmp / ("alone" + std::to_string(k)));
    // Run k's reference bytes are taken alone, before any concurrent round starts.
    expected.push_back(exports_alone(in / "data.fp5", tmp / ("alone" + std::to_string(k))));
  }

  for (int round = 0; round < kRounds; ++round) {
    const fs::path out = tmp / ("out" + std::to_string(round));
    const fs::path reports = tmp / ("reports" + std::to_string(round));
    fs::create_directories(out);
    fs::create_directories(reports);
    std::vector<std::unique_ptr<Child>> runs;
    // Every run is started before any is waited on, so all eight run at the same time.
    for (int k = 0; k < kRuns; ++k) {
      ChildOptions options;
      // Run k goes to the (k mod n)-th usable processor; e.g. eight runs over three processors
      // take the first, second, third, first, second, third, first, second.
      if (GetParam().pinned) options.cpu = cpus[static_cast<std::size_t>(k) % cpus.size()];
      runs.push_back(std::make_unique<Child>(
          kProgram,
          rescue_run_args(tmp / ("in" + std::to_string(k)) / "data.fp5",
                      reports / ("r" + std::to_string(k) + ".json"), out),
          options));
    }
    // File names reported so far this round; a second insert of the same name means two runs
    // claimed one file.
    std::set<std::string> named;
    for (int k = 0; k < kRuns; ++k) {
      // Waited in start order; each report is read only after its run has exited.
      const auto result = runs[static_cast<std::size_t>(k)]->wait();
      EXPECT_EQ(result.exit_code, 0) << "round " << round << " run " << k << ": " << result.err;
      const std::string report = read_file(reports / ("r" + std::to_string(k) + ".json"));
      const auto paths = reported_paths(report);
      // One path for each of the csv, xlsx, json and schema exports.
      EXPECT_EQ(paths.size(), 4u) << report;
      for (const auto& [key, path] : paths) {
        EXPECT_TRUE(named.insert(path.filename().string()).second)
            << path << " is named by two runs";
        // Compared with == inside EXPECT_TRUE so a mismatch prints the message rather than two
        // large byte dumps.
        EXPECT_TRUE(read_file(path) == expected[static_cast<std::size_t>(k)].at(key))
            << "round " << round << " run " << k << ": " << path << " holds other bytes";
      }
    }
    // Equality with the reported names shows no extra file, such as a leftover temporary, stayed
    // in the folder.
    EXPECT_EQ(folder_names(out), named) << "round " << round;  // nothing else, no leftovers
  }
}

// Names each instantiated test after its pinning label.
INSTANTIATE_TEST_SUITE_P(Pinnings, ConcurrentRuns, ::testing::ValuesIn(kPinnings),
                         [](const auto& tc) { return std::string(tc.param.label); });

// ---- A source that lies at an export's old temporary name.

struct HiddenSourceCase {
  const char* label;
  // A name shaped like an export's temporary name, so a save that writes to or removes that name
  // would touch the source.
  const char* hidden_name;  // in the export folder, holding the database
  Pinning pinning;
};

void PrintTo(const HiddenSourceCase& c, std::ostream* os) { *os << c.label; }

class SourceAtATemporaryName : public ::testing::TestWithParam<HiddenSourceCase> {};

TEST_P(SourceAtATemporaryName, IsReadAndLeftExactlyAsItWas) {
  const HiddenSourceCase& c = GetParam();
  TempFolder tmp;
  const fs::path in = tmp / "in";
  const fs::path out = tmp / "out";
  fs::create_directories(in);
  fs::create_directories(out);
  // The database is written straight into the export folder under the hidden name.
  write_table_file(out / c.hidden_name, testing::people_spec());
  const std::string database = read_file(out / c.hidden_name);
  // A relative symlink in the input folder points at it, so the run reads its source through x.fp5
  // while the bytes live beside the exports.
  fs::create_symlink(fs::path("..") / "out" / c.hidden_name, in / "x.fp5");
  ChildOptions options;
  if (c.pinning.pinned) options.cpu = usable_cpus().front();

  // The input folder, not a file, is passed, so the run finds x.fp5 by listing it.
  const auto result = testing::run_child(kProgram, rescue_run_args(in, tmp / "r.json", out), options);

  EXPECT_EQ(result.exit_code, 0) << result.err;
  // The source must keep its exact bytes after the run.
  EXPECT_EQ(read_file(out / c.hidden_name), database);
  // Exports take their names from the symlink x.fp5, not from its target.
  EXPECT_EQ(folder_names(out), (std::set<std::string>{c.hidden_name, "x.csv", "x.xlsx", "x.json",
                                                      "x.SCHEMA.txt"}));
  // The CSV matching kPeopleCsv shows the source was read whole through the link.
  EXPECT_EQ(read_file(out / "x.csv"), testing::kPeopleCsv);
  const std::string report = read_file(tmp / "r.json");
  // The report must mark the source as recovered.
  EXPECT_NE(report.find("\"status\": \"recovered\""), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SourceAtATemporaryName,
    ::testing::Values(HiddenSourceCase{"csv_one_cpu", ".x.csv.partial", kPinnings[0]},
                      HiddenSourceCase{"csv_unpinned", ".x.csv.partial", kPinnings[1]},
                      HiddenSourceCase{"workbook_one_cpu", ".x.xlsx.partial", kPinnings[0]},
                      HiddenSourceCase{"workbook_unpinned", ".x.xlsx.partial", kPinnings[1]},
                      HiddenSourceCase{"json_one_cpu", ".x.json.partial", kPinnings[0]},
                      HiddenSourceCase{"schema_unpinned", ".x.SCHEMA.txt.partial", kPinnings[1]}),
    [](const auto& tc) { return std::string(tc.param.label); });

// ---- A run killed in the middle of a save.

// True while `pid` holds a file open in `folder` that has no name there: an
// export being written.
bool writes_unnamed_file_in(pid_t pid, const fs::path& folder) {
  // With an error_code, a process that has already exited yields an empty listing instead of a
  // throw.
  std::error_code error;
  const fs::path fds = fs::path("/proc") / std::to_string(pid) / "fd";
  for (const auto& entry : fs::directory_iterator(fds, error)) {
    std::error_code ignored;
    // A descriptor closed between listing and reading gives an empty target, which matches
    // nothing.
    const std::string target = fs::read_symlink(entry.path(), ignored).string();
    // Linux shows an open file that has no name as its path followed by " (deleted)"; the trailing
    // "/" keeps a sibling such as "out2" from matching "out".
    if (target.starts_with(folder.string() + "/") && target.ends_with(" (deleted)")) return true;
  }
  return false;
}

class KilledRun : public ::testing::TestWithParam<Pinning> {};

// Killed while an export is half written, a run leaves only the exports it
// had saved whole, and nothing hidden.
TEST_P(KilledRun, LeavesNothingHalfWritten) {
  TempFolder tmp;
  fs::create_directories(tmp / "in");
  fs::create_directories(tmp / "alone");
  const fs::path input = tmp / "in" / "data.fp5";
  // 30,000 rows padded by 1,000 characters make every export large, so a write lasts long enough
  // to be caught.
  write_table_file(input, run_spec(1, 30'000, 1'000));
  // The whole exports that any file left behind must match.
  const auto whole = exports_alone(input, tmp / "alone");
  // Maps a file name left in the folder back to its report key.
  const std::map<std::string, std::string> key_of = {{"data.csv", "csv_path"},
                                                     {"data.xlsx", "xlsx_path"},
                                                     {"data.json", "json_path"},
                                                     {"data.SCHEMA.txt", "schema_path"}};
  const fs::path out = tmp / "out";
  fs::create_directories(out);
  ChildOptions options;
  // When pinned, the run gets the first usable processor.
  if (GetParam().pinned) options.cpu = usable_cpus().front();
  Child run(kProgram, rescue_run_args(input, tmp / "r.json", out), options);

  bool caught = false;
  // A 60-second limit, so a run that is never seen writing fails the test instead of hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!caught && std::chrono::steady_clock::now() < deadline) {
    caught = writes_unnamed_file_in(run.pid(), out);
    // Polls every 200 microseconds so a short write is still likely to be seen.
    if (!caught) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(caught) << "the run was never seen writing an export";
  ::kill(run.pid(), SIGKILL);
  // The run must have died by the signal rather than finishing first.
  EXPECT_EQ(run.wait().signal, SIGKILL);

  // Every file left must be a whole export; an empty folder also passes, since the kill can land
  // before any export is named.
  for (const std::string& name : folder_names(out)) {
    ASSERT_TRUE(key_of.contains(name)) << name << " was left behind";
    EXPECT_TRUE(read_file(out / name) == whole.at(key_of.at(name))) << name << " is not whole";
  }
  // A run killed before its end must leave no report.
  EXPECT_FALSE(fs::exists(tmp / "r.json"));
}

// Runs the killed-run test once pinned and once unpinned, named by label.
INSTANTIATE_TEST_SUITE_P(Pinnings, KilledRun, ::testing::ValuesIn(kPinnings),
                         [](const auto& tc) { return std::string(tc.param.label); });

}  // namespace
}  // namespace quillory
