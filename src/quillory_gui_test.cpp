// The built program run as a user runs it: its own process, its exit code,
// what it writes to standard error, and what it leaves on disk.

#include <gtest/gtest.h>

#include "run/testing/child_process.h"
#include "run/testing/report_mask.h"
#include "run/testing/temp_folder.h"

namespace quillory {
namespace {

using testing::ChildOptions;
using testing::ChildResult;
using testing::folder_names;
using testing::masked_report;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;
namespace fs = std::filesystem;

const fs::path kProgram = QUILLORY_GUI_PATH;

const std::string kUsage =
    "usage: quillory-gui --rescue-run --input <path> --report <path> --export-dir <path> "
    "[--preview-rows N]\n";
const std::string kNothingSaved =
    "error: Nothing was saved: no file could be recovered and written to the folder you chose. "
    "Your original has not been touched.\n";

ChildResult run(std::vector<std::string> args, const ChildOptions& options = {}) {
  args.insert(args.begin(), kProgram.string());
  return testing::run_child(kProgram, args, options);
}

std::string empty_run_report(const std::string& input, const std::string& export_dir) {
  return "{\n"
         "  \"tool\": \"Quillory\",\n"
         "  \"version\": \"0.2.6\",\n"
         "  \"input\": \"" + input + "\",\n"
         "  \"export_dir\": \"" + export_dir + "\",\n"
         "  \"generated_unix_seconds\": <seconds>,\n"
         "  \"preview\": false,\n"
         "  \"files\": [\n"
         "  ]\n"
         "}\n";
}

struct StartCase {
  const char* label;
  std::vector<std::string> argv;  // argv[0] included
  int code;
  std::string err;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.label; }

class ProgramStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(ProgramStart, ChoosesTheFaceFromTheExactSwitch) {
  // With no display the window cannot open: the program says so and ends.
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  TempFolder cwd;
  const ChildResult result = testing::run_child(kProgram, GetParam().argv, testing::in_folder(cwd.path()));
  EXPECT_EQ(result.exit_code, GetParam().code);
  EXPECT_EQ(result.err, GetParam().err);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(folder_names(cwd.path()).empty());
}

const std::string kNoDisplay = "error while running the rescue GUI: cannot open display: \n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramStart,
    ::testing::Values(
        StartCase{"switch_alone", {"quillory-gui", "--rescue-run"}, 2, kUsage},
        StartCase{"program_named_as_switch", {"--rescue-run"}, 2, kUsage},
        StartCase{"switch_after_other_words", {"quillory-gui", "x", "--input", "--rescue-run"}, 2,
                  kUsage},
        StartCase{"no_switch", {"quillory-gui"}, 101, kNoDisplay},
        StartCase{"capital_switch", {"quillory-gui", "--RESCUE-RUN"}, 101, kNoDisplay},
        StartCase{"switch_with_value", {"quillory-gui", "--rescue-run=1"}, 101, kNoDisplay},
        StartCase{"options_without_switch",
                  {"quillory-gui", "--input", "a", "--report", "b", "--export-dir", "c"}, 101,
                  kNoDisplay}),
    [](const auto& tc) { return std::string(tc.param.label); });

TEST(RescueRun, SwitchAsTheValueOfAnotherOptionStillRunsTheCommandLine) {
  TempFolder cwd;
  fs::create_directory(cwd / "in");
  const ChildResult result =
      run({"--input", "in", "--report", "r.json", "--export-dir", "--rescue-run"},
          testing::in_folder(cwd.path()));
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.err, kNothingSaved);
  EXPECT_TRUE(fs::is_directory(cwd / "--rescue-run"));
  EXPECT_EQ(masked_report(read_file(cwd / "r.json")), empty_run_report("in", "--rescue-run"));
}

TEST(RescueRun, MissingInputEndsWithCode1AndTheSystemText) {
  TempFolder cwd;
  const ChildResult result = run({"--rescue-run", "--input", "gone.fp5", "--report", "r.json",
                                  "--export-dir", "out"},
                                 testing::in_folder(cwd.path()));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "error: gone.fp5: No such file or directory (os error 2)\n");
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(folder_names(cwd.path()).empty());
}

TEST(RescueRun, FolderWithoutDatabasesSavesNothingAndSaysSo) {
  TempFolder tmp;
  fs::create_directory(tmp / "in");
  write_file(tmp / "in" / "notes.txt", "x");
  fs::create_directory(tmp / "in" / "sub.fp5");
  const ChildResult result =
      run({"--rescue-run", "--input", (tmp / "in").string(), "--report",
           (tmp / "reports" / "r.json").string(), "--export-dir", (tmp / "out").string()});
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.err, kNothingSaved);
  EXPECT_TRUE(fs::is_empty(tmp / "out"));
  EXPECT_EQ(masked_report(read_file(tmp / "reports" / "r.json")),
            empty_run_report((tmp / "in").string(), (tmp / "out").string()));
}

TEST(RescueRun, ReportGivenAsABareNameLandsInTheWorkingFolder) {
  TempFolder cwd;
  fs::create_directory(cwd / "in");
  const ChildResult result = run({"--rescue-run", "--preview-rows", "5", "--input", "in",
                                  "--report", "report.json", "--export-dir", "out"},
                                 testing::in_folder(cwd.path()));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(folder_names(cwd.path()), (std::set<std::string>{"in", "out", "report.json"}));
}

TEST(RescueRun, ReportThatCannotBeWrittenIsCode1) {
  TempFolder tmp;
  fs::create_directory(tmp / "in");
  fs::create_directory(tmp / "r.json");
  const ChildResult result =
      run({"--rescue-run", "--input", (tmp / "in").string(), "--report",
           (tmp / "r.json").string(), "--export-dir", (tmp / "out").string()});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "error: " + (tmp / "r.json").string() + ": Is a directory (os error 21)\n");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST(RescueRun, RunningOutOfMemoryEndsWith101NotASignal) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer needs more address space";
  TempFolder tmp;
  fs::create_directory(tmp / "in");
  // A sparse file larger than the address space the process may use.
  { std::ofstream(tmp / "in" / "huge.fp5").put('x'); }
  fs::resize_file(tmp / "in" / "huge.fp5", 300u * 1024 * 1024);
  // The window's libraries (WebKit, JavaScriptCore, ICU) take about 440 MiB
  // of address space before main; the run's read of 256 MiB must not fit
  // in what is left.
  ChildOptions limits;
  limits.address_space = 600u * 1024 * 1024;
  const ChildResult result =
      run({"--rescue-run", "--input", (tmp / "in").string(), "--report",
           (tmp / "r.json").string(), "--export-dir", (tmp / "out").string()},
          limits);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_FALSE(fs::exists(tmp / "r.json"));
}

}  // namespace
}  // namespace quillory
