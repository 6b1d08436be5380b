// Saving onto real disks and the kinds of folder users save to: a power cut
// right after a run, a file system that reports a write error only when a
// file is closed, FAT-like and FUSE folders that keep neither hard links nor
// the no-replace rename, and a run killed while it names a file there.
// These need root, loop devices and /dev/fuse; without them they say what
// is missing and skip.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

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
using testing::write_file;
namespace fs = std::filesystem;

const fs::path kProgram = QUILLORY_GUI_PATH;
const fs::path kPassthrough = QUILLORY_PASSTHROUGH_FS_PATH;
const std::vector<std::string> kExports = {"x.csv", "x.xlsx", "x.json", "x.SCHEMA.txt"};

bool on_path(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// What this machine lacks for the mounts these tests make; empty when nothing.
std::string missing_for_mounts() {
  std::string missing;
  const auto need = [&](bool have, const std::string& what) {
    if (!have) missing += (missing.empty() ? "" : ", ") + what;
  };
  need(::geteuid() == 0, "root");
  need(fs::exists("/dev/loop-control"), "loop devices (/dev/loop-control)");
  need(fs::exists("/dev/fuse"), "/dev/fuse");
  for (const char* program : {"mount", "umount", "losetup", "mkfs.ext4", "e2fsck", "mkfs.exfat",
                              "mount.exfat-fuse"}) {
    need(on_path(program), program);
  }
  return missing;
}

#define NEED_MOUNTS()                                                                    \
  do {                                                                                   \
    if (const std::string missing = missing_for_mounts(); !missing.empty()) {            \
      GTEST_SKIP() << "cannot mount test file systems here; missing: " << missing;       \
    }                                                                                    \
  } while (false)

// The command's exit code; -1 when it did not exit.
constexpr const char* kMountRefused =
    "cannot mount test file systems here: the mount itself was refused, although this is "
    "root with loop devices and /dev/fuse (a container without the right to mount?)";

// A machine that has all the parts yet may not mount (a container without
// the right to) is told apart from a fault of the program.
#define NEED_MOUNTED(mount)                                                              \
  do {                                                                                   \
    if (!(mount).mounted()) GTEST_SKIP() << kMountRefused;                               \
  } while (false)

int shell(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shell_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    ::pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

bool is_mounted(const fs::path& point) {
  std::ifstream info("/proc/self/mountinfo");
  const std::string needle = " " + point.string() + " ";
  for (std::string line; std::getline(info, line);) {
    if (line.find(needle) != std::string::npos) return true;
  }
  return false;
}

// A file system mounted for one test, unmounted when it goes.
class Mounted {
 public:
  enum class Kind { kExt4, kExfat, kRefusingFuse };

  // `fuse_options` go to the pass-through file system.
  explicit Mounted(Kind kind, const std::vector<std::string>& fuse_options = {}) {
    fs::create_directories(root());
    if (kind == Kind::kRefusingFuse) {
      fs::create_directories(backing());
      std::vector<std::string> argv = {"passthrough_fs", backing().string(), root().string(),
                                       "--refuse-links", "--refuse-noreplace"};
      argv.insert(argv.end(), fuse_options.begin(), fuse_options.end());
      ChildOptions quiet;
      quiet.discard_output = true;
      server_ = std::make_unique<Child>(kPassthrough, argv, quiet);
    } else {
      shell("truncate -s 64M " + quoted(image()));
      if (kind == Kind::kExt4) {
        shell("mkfs.ext4 -q -F " + quoted(image()));
        shell("mount -o loop " + quoted(image()) + " " + quoted(root()));
      } else {
        shell("mkfs.exfat " + quoted(image()));
        loop_ = shell_output("losetup -f --show " + quoted(image()));
        shell("mount.exfat-fuse " + loop_ + " " + quoted(root()));
      }
    }
    for (int i = 0; i < 500 && !is_mounted(root()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    mounted_ = is_mounted(root());
  }
  Mounted(const Mounted&) = delete;
  Mounted& operator=(const Mounted&) = delete;
  ~Mounted() { unmount(); }

  bool mounted() const { return mounted_; }
  fs::path root() const { return place_ / "mnt"; }
  fs::path backing() const { return place_ / "backing"; }
  fs::path image() const { return place_ / "disk.img"; }
  fs::path place() const { return place_.path(); }

  void unmount() {
    if (mounted_) shell("umount " + quoted(root()));
    mounted_ = false;
    if (server_) server_->wait();
    server_.reset();
    if (!loop_.empty()) shell("losetup -d " + loop_);
    loop_.clear();
  }

 private:
  TempFolder place_;
  std::unique_ptr<Child> server_;
  std::string loop_;
  bool mounted_ = false;
};

// A database, and what its exports hold when saved into an ordinary folder.
struct Reference {
  TempFolder folder;
  fs::path database = folder / "in" / "x.fp5";
  std::map<std::string, std::string> exports;

  Reference() {
    fs::create_directories(database.parent_path());
    testing::write_table_file(database, testing::people_spec());
    const auto result =
        testing::run_child(kProgram, rescue_run_args(database, folder / "r.json", folder / "out"));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    for (const std::string& name : kExports) exports[name] = read_file(folder / "out" / name);
  }
};

// Names in `folder` that a save keeps private until it names them.
std::set<std::string> hidden_names(const fs::path& folder) {
  std::set<std::string> hidden;
  for (const std::string& name : folder_names(folder)) {
    if (name.starts_with(".")) hidden.insert(name);
  }
  return hidden;
}

// ---- A power cut right after a run that reported success.

struct PowerCutCase {
  const char* label;
  bool older_report;  // the report replaces one already there
};

class PowerCut : public ::testing::TestWithParam<PowerCutCase> {};

TEST_P(PowerCut, EveryNameTheReportListsHoldsWholeFiles) {
  NEED_MOUNTS();
  const Reference reference;
  Mounted disk(Mounted::Kind::kExt4);
  NEED_MOUNTED(disk);
  const fs::path report = disk.root() / "report.json";
  if (GetParam().older_report) write_file(report, "older report\n");
  ::sync();  // only what the run itself writes is left to it

  const auto result =
      testing::run_child(kProgram, rescue_run_args(reference.database, report, disk.root() / "out"));
  // The disk as a power cut right now would leave it.
  const fs::path copy = disk.place() / "after-cut.img";
  fs::copy_file(disk.image(), copy);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string report_bytes = read_file(report);
  disk.unmount();

  ASSERT_LT(shell("e2fsck -fy " + quoted(copy)), 4) << "the copy cannot be repaired";
  const fs::path seen = disk.place() / "seen";
  fs::create_directories(seen);
  ASSERT_EQ(shell("mount -o loop,ro " + quoted(copy) + " " + quoted(seen)), 0);
  const std::unique_ptr<const fs::path, void (*)(const fs::path*)> unmount_seen(
      &seen, [](const fs::path* point) { shell("umount " + quoted(*point)); });
  EXPECT_EQ(read_file(seen / "report.json"), report_bytes);
  for (const std::string& name : kExports) {
    EXPECT_NE(report_bytes.find(name), std::string::npos) << name << " not in the report";
    EXPECT_TRUE(read_file(seen / "out" / name) == reference.exports.at(name))
        << name << " is not whole after the cut (" << fs::file_size(seen / "out" / name)
        << " bytes)";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PowerCut,
                         ::testing::Values(PowerCutCase{"new_report", false},
                                           PowerCutCase{"report_replaced", true}),
                         [](const auto& tc) { return std::string(tc.param.label); });

// ---- A file system that reports a write error only at the flush.

struct LateErrorCase {
  const char* label;
  const char* failing;         // the flush of files whose path holds this fails
  int exit_code;
  std::set<std::string> kept;  // the exports saved (a failed one ends its source's saving)
};

class LateWriteError : public ::testing::TestWithParam<LateErrorCase> {};

TEST_P(LateWriteError, NothingIsNamedAndTheOlderReportStays) {
  NEED_MOUNTS();
  const LateErrorCase& c = GetParam();
  const Reference reference;
  Mounted folder(Mounted::Kind::kRefusingFuse, {std::string("--fail-flush=") + c.failing});
  NEED_MOUNTED(folder);
  const fs::path report = folder.root() / "older-report.json";
  write_file(report, "older report\n");
  fs::permissions(report, fs::perms::owner_read | fs::perms::owner_write);

  const auto result =
      testing::run_child(kProgram, rescue_run_args(reference.database, report, folder.root() / "out"));

  EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
  if (c.exit_code == 1) {
    EXPECT_EQ(read_file(report), "older report\n");
    EXPECT_EQ(fs::status(report).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(result.err.find("older-report.json: Input/output error"), std::string::npos)
        << result.err;
  } else {
    EXPECT_NE(read_file(report), "older report\n");
  }
  EXPECT_EQ(folder_names(folder.root() / "out"), c.kept);
  for (const std::string& name : c.kept) {
    EXPECT_TRUE(read_file(folder.root() / "out" / name) == reference.exports.at(name)) << name;
  }
  EXPECT_EQ(hidden_names(folder.root()), std::set<std::string>{}) << "a private file was left";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LateWriteError,
    ::testing::Values(
        LateErrorCase{"report", "older-report", 1, {"x.csv", "x.xlsx", "x.json", "x.SCHEMA.txt"}},
        LateErrorCase{"export", "x.json", 4, {"x.csv", "x.xlsx"}}),
    [](const auto& tc) { return std::string(tc.param.label); });

// ---- Folders that keep neither hard links nor the no-replace rename.

enum class Taken { kNothing, kEachName, kEverySchemaName };

struct NoLinksCase {
  const char* label;
  Mounted::Kind kind;
  Taken taken;
  int exit_code;
  std::vector<std::string> saved;  // where each export lands, in kExports' order ("" = not saved)
};

class FolderWithoutLinks : public ::testing::TestWithParam<NoLinksCase> {};

TEST_P(FolderWithoutLinks, SavesWithoutReplacingAnything) {
  NEED_MOUNTS();
  const NoLinksCase& c = GetParam();
  const Reference reference;
  Mounted folder(c.kind);
  NEED_MOUNTED(folder);
  const fs::path out = folder.root() / "out";
  fs::create_directories(out);
  // Names taken by someone else are made in the backing folder where there
  // is one: ten thousand files through FUSE would only slow the test.
  const fs::path direct = c.kind == Mounted::Kind::kRefusingFuse ? folder.backing() / "out" : out;
  std::map<std::string, std::string> theirs;
  if (c.taken == Taken::kEachName) {
    for (const std::string& name : kExports) theirs[name] = "theirs: " + name;
  } else if (c.taken == Taken::kEverySchemaName) {
    theirs["x.SCHEMA.txt"] = "theirs";
    for (int n = 2; n <= 9999; ++n) theirs["x.SCHEMA (" + std::to_string(n) + ").txt"] = "theirs";
  }
  for (const auto& [name, bytes] : theirs) write_file(direct / name, bytes);

  const auto result =
      testing::run_child(kProgram, rescue_run_args(reference.database, folder.root() / "r.json", out));

  EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
  EXPECT_EQ(result.err.find("Operation not permitted"), std::string::npos) << result.err;
  std::set<std::string> expected_names;
  for (const auto& [name, bytes] : theirs) {
    expected_names.insert(name);
    EXPECT_EQ(read_file(out / name), bytes) << name << " was changed";
  }
  for (std::size_t i = 0; i < kExports.size(); ++i) {
    if (c.saved[i].empty()) continue;
    expected_names.insert(c.saved[i]);
    EXPECT_TRUE(read_file(out / c.saved[i]) == reference.exports.at(kExports[i])) << c.saved[i];
  }
  EXPECT_EQ(folder_names(out), expected_names);
  EXPECT_EQ(read_file(folder.root() / "r.json").empty(), false);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderWithoutLinks,
    ::testing::Values(
        NoLinksCase{"exfat_empty", Mounted::Kind::kExfat, Taken::kNothing, 0, kExports},
        NoLinksCase{"exfat_names_taken",
                    Mounted::Kind::kExfat,
                    Taken::kEachName,
                    0,
                    {"x (2).csv", "x (2).xlsx", "x (2).json", "x.SCHEMA (2).txt"}},
        NoLinksCase{"fuse_empty", Mounted::Kind::kRefusingFuse, Taken::kNothing, 0, kExports},
        NoLinksCase{"fuse_every_schema_name_taken",
                    Mounted::Kind::kRefusingFuse,
                    Taken::kEverySchemaName,
                    4,
                    {"x.csv", "x.xlsx", "x.json", ""}}),
    [](const auto& tc) { return std::string(tc.param.label); });

// ---- Runs at once into one such folder.

// Twelve runs of the same three databases into one exFAT folder, round
// after round: each run knows its own claim on a free name from another's,
// however the file system numbers its files, so no claim is left empty
// and every file in the folder is one that a report names.
TEST(FolderWithoutLinks, ConcurrentRunsLeaveOnlyTheFilesTheyReport) {
  NEED_MOUNTS();
  constexpr int kRuns = 12;
  constexpr int kRounds = 5;
  TempFolder work;
  const fs::path in = work / "in";
  fs::create_directories(in);
  for (const char* name : {"a.fp5", "b.fp5", "c.fp5"}) {
    testing::write_table_file(in / name, testing::people_spec());
  }
  // The three databases hold the reference's table, so their exports hold
  // its bytes, kind by kind.
  const Reference reference;
  const std::map<std::string, std::string> export_of_key = {
      {"csv_path", "x.csv"}, {"xlsx_path", "x.xlsx"}, {"json_path", "x.json"},
      {"schema_path", "x.SCHEMA.txt"}};
  Mounted folder(Mounted::Kind::kExfat);
  NEED_MOUNTED(folder);

  for (int round = 0; round < kRounds; ++round) {
    const fs::path out = folder.root() / ("round " + std::to_string(round));
    fs::create_directories(out);
    std::vector<std::unique_ptr<Child>> runs;
    const auto report_of = [&](int k) {
      return work / ("r" + std::to_string(round) + "-" + std::to_string(k) + ".json");
    };
    for (int k = 0; k < kRuns; ++k) {
      runs.push_back(std::make_unique<Child>(kProgram, rescue_run_args(in, report_of(k), out)));
    }
    std::set<std::string> named;
    for (int k = 0; k < kRuns; ++k) {
      const auto result = runs[static_cast<std::size_t>(k)]->wait();
      EXPECT_EQ(result.exit_code, 0) << "round " << round << " run " << k << ": " << result.err;
      const auto paths = reported_paths(read_file(report_of(k)));
      EXPECT_EQ(paths.size(), 12u) << "round " << round << " run " << k;
      for (const auto& [key, path] : paths) {
        EXPECT_TRUE(named.insert(path.filename().string()).second)
            << path << " is named by two runs";
        EXPECT_TRUE(read_file(path) == reference.exports.at(export_of_key.at(key)))
            << "round " << round << ": " << path << " does not hold its export";
      }
    }
    // Nothing else: no empty claim, no private file.
    std::string left;
    for (const std::string& name : folder_names(out)) {
      if (!named.contains(name)) {
        left += " \"" + name + "\" (" + std::to_string(fs::file_size(out / name)) + " bytes)";
      }
    }
    EXPECT_EQ(left, "") << "round " << round << ": left behind, named by no report";
  }
}

// ---- A run killed while it names a file in such a folder.

TEST(FolderWithoutLinks, RunKilledWhileNamingLeavesOnlyItsClaimAndItsPrivateFile) {
  NEED_MOUNTS();
  const Reference reference;
  TempFolder control;
  Mounted folder(Mounted::Kind::kRefusingFuse,
                 {"--hold-rename=x.csv", "--control=" + control.path().string()});
  NEED_MOUNTED(folder);
  const fs::path out = folder.root() / "out";
  fs::create_directories(out);
  write_file(out / "theirs.txt", "theirs");

  Child run(kProgram, rescue_run_args(reference.database, folder.root() / "r.json", out));
  for (int i = 0; i < 3000 && !fs::exists(control / "held"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(control / "held")) << "the run never named x.csv";
  // A program waiting on a FUSE request dies only once the request is
  // answered; the answer is a failure, so the rename never happens.
  ::kill(run.pid(), SIGKILL);
  write_file(control / "release", "");
  const auto result = run.wait();
  EXPECT_EQ(result.signal, SIGKILL);

  // The claim, empty, under the name; the whole file under its private name.
  EXPECT_EQ(read_file(out / "theirs.txt"), "theirs");
  EXPECT_EQ(read_file(out / "x.csv"), "");
  const std::set<std::string> hidden = hidden_names(out);
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_TRUE(hidden.begin()->starts_with(".x.csv.") && hidden.begin()->ends_with(".partial"))
      << *hidden.begin();
  EXPECT_TRUE(read_file(out / *hidden.begin()) == reference.exports.at("x.csv"));
  EXPECT_EQ(folder_names(out),
            (std::set<std::string>{"theirs.txt", "x.csv", *hidden.begin()}));
}

}  // namespace
}  // namespace quillory
