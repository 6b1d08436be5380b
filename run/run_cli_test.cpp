/*
 * Checks that the command-line face and the in-process face reach the same decision from the same
 * arguments and run result, and differ only in how they deliver it. A global Script holds the
 * result that the recovery function returns. It also records how often the function ran and with
 * which request. State carries over between tests, so each test that reads the Script reassigns it
 * first. The command-line face writes to a stream with a trailing newline and lets exceptions
 * escape. The in-process face returns a RunOutput without that newline and turns any thrown value
 * into exit code 101 with the apology.
 */
#include "run/run_cli.h"

#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <stdexcept>

namespace quillory {
namespace {

using Args = std::vector<std::string>;

// What the stand-in run does; the faces must not care where the result
// comes from.
struct Script {
  explicit Script(std::expected<RunSummary, RunError> r) : result(std::move(r)) {}
  std::expected<RunSummary, RunError> result;
  int calls = 0;
  RunRequest seen;
};
// Starts with an all-zero summary; the tests that check calls or the request replace it before
// use.
Script script{RunSummary{}};

// Passed as the RecoveryFunction, so both faces call it in place of the real run; it counts each
// call and keeps the request it was given.
std::expected<RunSummary, RunError> scripted_run(const RunRequest& request) {
  ++script.calls;
  script.seen = request;
  return script.result;
}

// Each thrower ends the run with a different kind of thrown value: a standard allocation failure,
// a logic error and a plain int, so the in-process guard must catch any type.
std::expected<RunSummary, RunError> out_of_memory(const RunRequest&) { throw std::bad_alloc(); }
std::expected<RunSummary, RunError> internal_fault(const RunRequest&) {
  throw std::logic_error("internal fault");
}
std::expected<RunSummary, RunError> throws_non_exception(const RunRequest&) { throw 7; }

const Args kExport = {"quillory-gui", "--rescue-run", "--input", "in", "--report", "r.json",
                      "--export-dir", "out"};
// Has no program name and no --rescue-run, yet both faces accept it; --preview-rows 5 becomes the
// request's preview count.
const Args kPreview = {"--input", "in", "--report", "r.json", "--export-dir", "out",
                       "--preview-rows", "5"};

// Fills total, recovered, failed as total minus recovered, zero unsupported and protected, then
// partly_saved; recovered must not exceed total or the unsigned difference wraps.
RunSummary counts(std::uint64_t total, std::uint64_t recovered, std::uint64_t partly_saved = 0) {
  return RunSummary{total, recovered, total - recovered, 0, 0, partly_saved};
}

const std::string kNothing =
    "Nothing was saved: no file could be recovered and written to the folder you chose. Your "
    "original has not been touched.";
const std::string kSavedOneOfThree =
    "Saved 1 of 3 files. 2 could not be recovered or saved; the report says why for each. Your "
    "originals have not been touched.";
const std::string kSavedNoneOfOneInFull =
    "Saved 0 of 1 files in full and 1 in part. 1 could not be recovered or saved in full; the "
    "report says why for each and lists what was written. Your originals have not been touched.";
const std::string kUsage =
    "usage: quillory-gui --rescue-run --input <path> --report <path> --export-dir <path> "
    "[--preview-rows N]\n";

struct FaceCase {
  const char* label;
  Args args;
  std::expected<RunSummary, RunError> result;
  std::int32_t code;
  std::string cli_stderr;
  std::string in_process_stderr;
  bool runs;
};

void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.label; }

class Faces : public ::testing::TestWithParam<FaceCase> {};

// The case goes through both faces, with a fresh Script each time so that the call count checks
// each face on its own. The in-process text is the command-line text without its final newline,
// except for incomplete arguments. There the command line shows usage and the in-process face
// shows the internal message, both with code 2.
TEST_P(Faces, SameDecisionsDifferentDelivery) {
  const FaceCase& c = GetParam();

  script = Script{c.result};
  std::ostringstream errors;
  EXPECT_EQ(run_cli(c.args, errors, scripted_run), c.code);
  EXPECT_EQ(errors.str(), c.cli_stderr);
  EXPECT_EQ(script.calls, c.runs ? 1 : 0);

  script = Script{c.result};
  const RunOutput output = run_in_process(c.args, scripted_run);
  EXPECT_EQ(output, (RunOutput{c.code, "", c.in_process_stderr}));
  EXPECT_EQ(script.calls, c.runs ? 1 : 0);
}

// Exit 3 for an export run that saved nothing, even with zero files, but 0 for preview runs with
// the same counts; 4 when only some were saved, including counts(1, 0, 1), where the only file was
// saved in part.
INSTANTIATE_TEST_SUITE_P(
    Cases, Faces,
    ::testing::Values(
        FaceCase{"incomplete", {"quillory-gui", "--rescue-run"}, counts(0, 0), 2, kUsage,
                 "internal: the run was assembled without an input, report or export folder",
                 false},
        FaceCase{"run_error",
                 kExport,
                 std::unexpected(RunError::io("in", std::error_code(2, std::system_category()))),
                 1, "error: in: No such file or directory (os error 2)\n",
                 "error: in: No such file or directory (os error 2)", true},
        FaceCase{"message_error", kExport,
                 std::unexpected(RunError::message("in is neither a file nor a directory")), 1,
                 "error: in is neither a file nor a directory\n",
                 "error: in is neither a file nor a directory", true},
        FaceCase{"nothing_saved_empty_folder", kExport, counts(0, 0), 3,
                 "error: " + kNothing + "\n", "error: " + kNothing, true},
        FaceCase{"nothing_saved", kExport, counts(2, 0), 3, "error: " + kNothing + "\n",
                 "error: " + kNothing, true},
        FaceCase{"partly_saved", kExport, counts(3, 1), 4, kSavedOneOfThree + "\n",
                 kSavedOneOfThree, true},
        FaceCase{"one_file_saved_in_part", kExport, counts(1, 0, 1), 4,
                 kSavedNoneOfOneInFull + "\n", kSavedNoneOfOneInFull, true},
        FaceCase{"all_saved", kExport, counts(2, 2), 0, "", "", true},
        FaceCase{"preview_nothing_read", kPreview, counts(1, 0), 0, "", "", true},
        FaceCase{"preview_zero_rows_empty", {"--preview-rows", "0", "--input", "i", "--report",
                                             "r", "--export-dir", "o"},
                 counts(0, 0), 0, "", "", true}),
    [](const auto& tc) { return std::string(tc.param.label); });

// With only --rescue-run the command line writes exactly the usage line, newline included, as its
// one message.
TEST(RunCli, UsageLineIs103Bytes) {
  std::ostringstream errors;
  run_cli(Args{"--rescue-run"}, errors, scripted_run);
  EXPECT_EQ(errors.str().size(), 103u);
}

TEST(RunCli, HandsTheParsedRequestToTheRun) {
  script = Script{counts(1, 1)};
  std::ostringstream errors;
  run_cli(kPreview, errors, scripted_run);
  EXPECT_EQ(script.seen, (RunRequest{5, "in", "r.json", "out"}));
}

// The exception must reach the caller with nothing written to the error stream first.
TEST(RunCli, LetsAnUnexpectedFailureTravelUp) {
  std::ostringstream errors;
  EXPECT_THROW(run_cli(kExport, errors, out_of_memory), std::bad_alloc);
  EXPECT_EQ(errors.str(), "");
}

const std::string kApology =
    "That file defeated the recovery engine. Your original has not been touched. Please send it "
    "to support@tollerby.com and we will look at it.";

// Both argument lists and all three kinds of thrown value give the same RunOutput, so the guard
// depends on neither preview mode nor the thrown type.
TEST(RunInProcess, TurnsAnyUnexpectedFailureIntoTheApology) {
  for (const RecoveryFunction run : {out_of_memory, internal_fault, throws_non_exception}) {
    EXPECT_EQ(run_in_process(kExport, run), (RunOutput{101, "", kApology}));
    EXPECT_EQ(run_in_process(kPreview, run), (RunOutput{101, "", kApology}));
  }
}

// Only --input is given, so the arguments are refused with code 2 before the run is called;
// reaching out_of_memory would have given 101.
TEST(RunInProcess, IncompleteListNeverReachesTheGuardedRun) {
  EXPECT_EQ(run_in_process(Args{"--input", "x"}, out_of_memory).exitCode, 2);
}

}  // namespace
}  // namespace quillory
