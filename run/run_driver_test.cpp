/*
 * Runs whole recoveries in temporary folders and checks the summary, the files on disk and the
 * rendered report. Report text is compared after its time stamp is masked, and errors are compared
 * through run_error_text. The tests therefore pin both the order of the run's steps and the exact
 * wording a person sees. Parameterized suites cover failures that end a run without a report, and
 * report paths that would replace a source or a fresh export. A death test runs one recovery in a
 * child process under a file-size limit.
 */
#include "run/run_driver.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>

#include "run/testing/report_mask.h"
#include "run/testing/table_files.h"
#include "run/testing/temp_folder.h"

namespace quillory {
namespace {

using testing::folder_names;
using testing::kPeopleCsv;
using testing::people_spec;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;
using testing::write_table_file;
namespace fs = std::filesystem;

// Lets an ASSERT print why a run failed; a success shows as no error.
std::string error_text(const std::expected<RunSummary, RunError>& result) {
  return result ? std::string("no error") : run_error_text(result.error());
}

TEST(RunRecovery, EmptyFolderCreatesExportFolderAndReportsNoFiles) {
  TempFolder tmp;
  fs::create_directory(tmp / "in");
  // A file of another kind inside a folder is not listed as a source, so the run reports zero
  // files, unlike the single-file input of the next test.
  write_file(tmp / "in" / "notes.txt", "not a database");
  // Neither the report's two parent folders nor the nested export folder exist yet, so
  // run_recovery must create r/s as well as out/deep.
  const RunRequest request{std::nullopt, tmp / "in", tmp / "r" / "s" / "report.json",
                           tmp / "out" / "deep"};
  const auto result = run_recovery(request);
  ASSERT_TRUE(result) << error_text(result);
  EXPECT_EQ(*result, RunSummary{});
  EXPECT_TRUE(fs::is_directory(tmp / "out" / "deep"));
  // masked_report swaps the time stamp for <seconds>, which keeps the comparison independent of
  // the clock.
  EXPECT_EQ(testing::masked_report(read_file(request.report)),
            "{\n"
            "  \"tool\": \"Quillory\",\n"
            "  \"version\": \"0.2.6\",\n"
            "  \"input\": \"" + (tmp / "in").string() + "\",\n"
            "  \"export_dir\": \"" + (tmp / "out" / "deep").string() + "\",\n"
            "  \"generated_unix_seconds\": <seconds>,\n"
            "  \"preview\": false,\n"
            "  \"files\": [\n"
            "  ]\n"
            "}\n");
}

TEST(RunRecovery, SingleFileOfAnotherKindIsOneUnsupportedEntry) {
  TempFolder tmp;
  write_file(tmp / "data.txt", "x");
  // A single file given directly becomes one entry even when it is not a database; with preview
  // rows set, the report's preview flag is true.
  const RunRequest request{5, tmp / "data.txt", tmp / "report.json", tmp / "out"};
  const auto result = run_recovery(request);
  ASSERT_TRUE(result) << error_text(result);
  // Fields in order total, recovered, failed, unsupported, protected, with partly_saved left zero.
  EXPECT_EQ(*result, (RunSummary{1, 0, 0, 1, 0}));
  const std::string message = (tmp / "data.txt").string() +
                              " is not a FileMaker .fp3/.fp5/.fp7/.fmp12 file";
  EXPECT_EQ(testing::masked_report(read_file(request.report)),
            "{\n"
            "  \"tool\": \"Quillory\",\n"
            "  \"version\": \"0.2.6\",\n"
            "  \"input\": \"" + (tmp / "data.txt").string() + "\",\n"
            "  \"export_dir\": \"" + (tmp / "out").string() + "\",\n"
            "  \"generated_unix_seconds\": <seconds>,\n"
            "  \"preview\": true,\n"
            "  \"files\": [\n"
            "    {\n"
            "      \"source_path\": \"" + (tmp / "data.txt").string() + "\",\n"
            "      \"status\": \"unsupported\",\n"
            "      \"family\": null,\n"
            "      \"creator\": null,\n"
            "      \"tables\": [],\n"
            "      \"integrity_notes\": [\"No export was written for this file.\", \"Your original "
            "file was opened read-only and left exactly as it was.\"],\n"
            "      \"limitations\": [\"" + message + "\"],\n"
            "      \"source_modified\": false,\n"
            "      \"xlsx_path\": null,\n"
            "      \"json_path\": null,\n"
            "      \"schema_path\": null,\n"
            "      \"error\": \"" + message + "\"\n"
            "    }\n"
            "  ]\n"
            "}\n");
  EXPECT_TRUE(fs::is_empty(tmp / "out"));  // a preview creates the folder, nothing in it
}

TEST(RunRecovery, ReplacesAnExistingReportAndStampsTheEndOfTheRun) {
  TempFolder tmp;
  fs::create_directory(tmp / "in");
  // The old report is far longer than the new one, so finding no # afterwards shows the file was
  // replaced whole rather than written over from its start.
  write_file(tmp / "report.json", std::string(10000, '#'));
  // start and end bracket the run, and the stamp must fall between them; this also holds when all
  // three land in the same second.
  const auto start = report_seconds(std::chrono::system_clock::now());
  const auto result = run_recovery({std::nullopt, tmp / "in", tmp / "report.json", tmp / "out"});
  const auto end = report_seconds(std::chrono::system_clock::now());
  ASSERT_TRUE(result) << error_text(result);
  const std::string report = read_file(tmp / "report.json");
  EXPECT_EQ(report.find('#'), std::string::npos);
  const auto stamped = testing::generated_seconds(report);
  ASSERT_TRUE(stamped) << report;
  EXPECT_GE(*stamped, start);
  EXPECT_LE(*stamped, end);
}

struct FailureCase {
  const char* label;
  // Prepares the folder; returns the request to run.
  RunRequest (*setup)(const fs::path& tmp);
  // The expected error text, given the folder.
  std::string (*expected)(const fs::path& tmp);
  // Whether tmp/out exists after the failure, showing how far the run got before it stopped.
  bool export_dir_created;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class RunFailure : public ::testing::TestWithParam<FailureCase> {};

// Every failure must leave no report file at the requested path, whatever stage it came from.
TEST_P(RunFailure, EndsTheRunWithoutAReport) {
  TempFolder tmp;
  fs::create_directory(tmp / "in");
  const RunRequest request = GetParam().setup(tmp.path());
  const auto before = testing::folder_names(tmp.path());
  const auto result = run_recovery(request);
  ASSERT_FALSE(result);
  EXPECT_EQ(run_error_text(result.error()), GetParam().expected(tmp.path()));
  EXPECT_FALSE(fs::is_regular_file(request.report));
  EXPECT_EQ(fs::is_directory(tmp / "out"), GetParam().export_dir_created);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunFailure,
    ::testing::Values(
        FailureCase{"missing_input",
                    [](const fs::path& dir) {
                      // Listing the sources fails first, so the export folder is never made.
                      return RunRequest{std::nullopt, dir / "gone", dir / "r.json", dir / "out"};
                    },
                    [](const fs::path& dir) {
                      return (dir / "gone").string() + ": No such file or directory (os error 2)";
                    },
                    false},
        FailureCase{"input_neither_file_nor_folder",
                    [](const fs::path& dir) {
                      // A device path is neither a regular file nor a folder, so it is refused
                      // with a Message rather than an Io error.
                      return RunRequest{std::nullopt, "/dev/null", dir / "r.json", dir / "out"};
                    },
                    [](const fs::path&) {
                      return std::string("/dev/null is neither a file nor a directory");
                    },
                    false},
        FailureCase{"export_dir_is_a_file",
                    [](const fs::path& dir) {
                      // Creating the folder fails with ENOTDIR, error 20, because out already
                      // exists as a file.
                      write_file(dir / "out", "file");
                      return RunRequest{std::nullopt, dir / "in", dir / "r.json", dir / "out"};
                    },
                    [](const fs::path& dir) {
                      return (dir / "out").string() + ": Not a directory (os error 20)";
                    },
                    false},
        FailureCase{"export_dir_below_a_file",
                    [](const fs::path& dir) {
                      write_file(dir / "blocker", "file");
                      // The error names the requested export folder, not the blocking file higher
                      // up its path.
                      return RunRequest{std::nullopt, dir / "in", dir / "r.json", dir / "blocker" / "x"};
                    },
                    [](const fs::path& dir) {
                      return (dir / "blocker" / "x").string() + ": Not a directory (os error 20)";
                    },
                    false},
        FailureCase{"report_folder_is_a_file",
                    [](const fs::path& dir) {
                      write_file(dir / "blocker", "file");
                      // The export folder is made before this failure, and the error names the
                      // report's folder, not the report itself.
                      return RunRequest{std::nullopt, dir / "in", dir / "blocker" / "r.json", dir / "out"};
                    },
                    [](const fs::path& dir) {
                      return (dir / "blocker").string() + ": Not a directory (os error 20)";
                    },
                    true},
        FailureCase{"report_is_a_folder",
                    [](const fs::path& dir) {
                      // A folder at the report path gets past folder creation and fails only when
                      // the report is written, with EISDIR, error 21.
                      fs::create_directory(dir / "r.json");
                      return RunRequest{std::nullopt, dir / "in", dir / "r.json", dir / "out"};
                    },
                    [](const fs::path& dir) {
                      return (dir / "r.json").string() + ": Is a directory (os error 21)";
                    },
                    true}),
    [](const auto& tc) { return std::string(tc.param.label); });

// ---- A report path that would replace a file the run reads or saved.

struct ReportClashCase {
  const char* label;
  // Prepares tmp/in (holding people.fp5) and gives the request.
  RunRequest (*setup)(const fs::path& tmp);
  // The file the report would have replaced, and what it must still hold.
  std::string replaced;
  bool export_dir_created;
  std::string why;
};

void PrintTo(const ReportClashCase& c, std::ostream* os) { *os << c.label; }

const std::string kReads =
    ", which this run reads. Choose another path for the report; nothing was read or written.";
const std::string kSaved =
    ", which this run has just saved. Choose another path for the report; the exports stay as "
    "saved.";

class ReportClash : public ::testing::TestWithParam<ReportClashCase> {};

// The database file must keep its bytes in every case. When the clash is with an export, the run's
// four exports must already be saved.
TEST_P(ReportClash, EndsTheRunAndLeavesTheFileAsItWas) {
  const ReportClashCase& c = GetParam();
  TempFolder tmp;
  fs::create_directory(tmp / "in");
  write_table_file(tmp / "in" / "people.fp5", people_spec());
  const std::string database = read_file(tmp / "in" / "people.fp5");
  const RunRequest request = c.setup(tmp.path());

  const auto result = run_recovery(request);

  ASSERT_FALSE(result);
  EXPECT_EQ(run_error_text(result.error()), "The report cannot be written to " +
                                                request.report.string() + ": that would replace " +
                                                (tmp / c.replaced).string() + c.why);
  EXPECT_EQ(read_file(tmp / "in" / "people.fp5"), database);
  EXPECT_EQ(fs::is_directory(tmp / "out"), c.export_dir_created);
  if (c.export_dir_created) {
    EXPECT_EQ(folder_names(tmp / "out"), (std::set<std::string>{"people.csv", "people.xlsx",
                                                                "people.json", "people.SCHEMA.txt"}));
    EXPECT_EQ(read_file(tmp / "out" / "people.csv"), kPeopleCsv);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportClash,
    ::testing::Values(
        ReportClashCase{"report_is_the_input",
                        [](const fs::path& dir) {
                          // A single-file input that is also the report path is refused before any
                          // export folder is made.
                          return RunRequest{std::nullopt, dir / "in" / "people.fp5",
                                            dir / "in" / "people.fp5", dir / "out"};
                        },
                        "in/people.fp5", false, kReads},
        ReportClashCase{"report_links_to_the_input",
                        [](const fs::path& dir) {
                          // The report path is a link to the source, so the clash check must
                          // compare what paths point to, not how they are spelled.
                          fs::create_symlink(dir / "in" / "people.fp5", dir / "r.json");
                          return RunRequest{std::nullopt, dir / "in" / "people.fp5", dir / "r.json",
                                            dir / "out"};
                        },
                        "in/people.fp5", false, kReads},
        ReportClashCase{"report_is_a_source_of_the_folder",
                        [](const fs::path& dir) {
                          // The refusal also applies in preview mode, and to a source found by
                          // listing a folder.
                          return RunRequest{5, dir / "in", dir / "in" / "people.fp5", dir / "out"};
                        },
                        "in/people.fp5", false, kReads},
        ReportClashCase{"report_is_an_export_of_the_run",
                        [](const fs::path& dir) {
                          // The report path equals the CSV this run saves, so the clash only shows
                          // after saving, and the exports stay.
                          return RunRequest{std::nullopt, dir / "in", dir / "out" / "people.csv",
                                            dir / "out"};
                        },
                        "out/people.csv", true, kSaved}),
    [](const auto& tc) { return std::string(tc.param.label); });

TEST(RunRecovery, EarlierReportOfTheSameNameDoesNotClash) {
  TempFolder tmp;
  fs::create_directory(tmp / "in");
  write_table_file(tmp / "in" / "people.fp5", people_spec());
  fs::create_directory(tmp / "out");
  // An existing out/people.csv makes the run save its CSV as people (2).csv. The report path then
  // matches no export of this run and replaces the earlier file.
  write_file(tmp / "out" / "people.csv", "an earlier report");
  const RunRequest request{std::nullopt, tmp / "in", tmp / "out" / "people.csv", tmp / "out"};
  const auto result = run_recovery(request);
  ASSERT_TRUE(result) << error_text(result);
  const std::string report = read_file(tmp / "out" / "people.csv");
  // rfind at position 0 checks that the file now starts with the report header.
  EXPECT_EQ(report.rfind("{\n  \"tool\": \"Quillory\"", 0), 0u) << report;
  EXPECT_EQ(read_file(tmp / "out" / "people (2).csv"), kPeopleCsv);
}

// ---- Exports saved in part.

TEST(RunRecovery, FileThatFailedAfterSavingIsCountedAndItsExportsReported) {
  TempFolder tmp;
  fs::create_directory(tmp / "in");
  // The schema listing's name passes 255 bytes; the rest fit.
  const std::string stem(245, 's');
  write_table_file(tmp / "in" / (stem + ".fp5"), people_spec());
  const RunRequest request{std::nullopt, tmp / "in", tmp / "report.json", tmp / "out"};
  const auto result = run_recovery(request);
  ASSERT_TRUE(result) << error_text(result);
  // One failed file that still saved exports counts once as failed and once as partly saved.
  EXPECT_EQ(*result, (RunSummary{1, 0, 1, 0, 0, 1}));
  const std::string report = read_file(request.report);
  const auto saved = [&](const std::string& name) {
    return "\"" + (tmp / "out" / (stem + name)).string() + "\"";
  };
  EXPECT_NE(report.find("\"status\": \"failed\""), std::string::npos);
  EXPECT_NE(report.find("\"csv_path\": " + saved(".csv")), std::string::npos) << report;
  EXPECT_NE(report.find("\"xlsx_path\": " + saved(".xlsx")), std::string::npos);
  EXPECT_NE(report.find("\"json_path\": " + saved(".json")), std::string::npos);
  EXPECT_NE(report.find("\"schema_path\": null"), std::string::npos);
  EXPECT_NE(report.find("\"error\": \"" + (tmp / "out").string() + "/" + stem +
                        ".SCHEMA.txt: File name too long (os error 36)\""),
            std::string::npos);
}

// ---- The report reaches its path whole or not at all.

// In a child process under a file-size limit that the report passes:
// exits 0 when the run ended with the report path's error, the earlier
// report is whole and no temporary file stayed.
[[noreturn]] void report_past_file_size_limit(const fs::path& tmp) {
  // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG, error 27, instead of killing
  // the process.
  std::signal(SIGXFSZ, SIG_IGN);
  // The 4096-byte limit is far below the report's size, so writing the report must fail partway.
  const rlimit limit{4096, 4096};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  const auto result = run_recovery({std::nullopt, tmp / "in", tmp / "r.json", tmp / "out"});
  // The run must fail on the report path, and the earlier report must be intact and still the only
  // r.json, with no leftover .partial file.
  const bool ok = !result &&
                  run_error_text(result.error()) ==
                      (tmp / "r.json").string() + ": File too large (os error 27)" &&
                  read_file(tmp / "r.json") == "the earlier report" &&
                  testing::folder_names(tmp).count("r.json") == 1 &&
                  std::ranges::none_of(testing::folder_names(tmp), [](const std::string& name) {
                    return name.ends_with(".partial");
                  });
  // _Exit ends the child without running destructors or exit handlers, so only the exit code
  // carries the result.
  std::_Exit(ok ? 0 : 1);
}

TEST(RunRecoveryDeathTest, ReportCutShortLeavesTheEarlierReportWhole) {
  TempFolder tmp;
  fs::create_directory(tmp / "in");
  // Twenty files too short to read: a report of some 14 KB, no exports.
  for (int i = 0; i < 20; ++i) write_file(tmp / "in" / ("s" + std::to_string(i) + ".fp5"), "0");
  write_file(tmp / "r.json", "the earlier report");
  // EXPECT_EXIT runs the body in a child process, so the file-size limit never reaches the test
  // process.
  EXPECT_EXIT(report_past_file_size_limit(tmp.path()), ::testing::ExitedWithCode(0), "");
}

TEST(ReportSeconds, WholeSecondsAndZeroBefore1970) {
  using std::chrono::system_clock;
  // The epoch itself gives 0, an hour before it also gives 0, 1999 ms rounds down to 1, and a
  // large count passes through unchanged.
  EXPECT_EQ(report_seconds(system_clock::time_point{}), 0u);
  EXPECT_EQ(report_seconds(system_clock::time_point{} - std::chrono::hours(1)), 0u);
  EXPECT_EQ(report_seconds(system_clock::time_point{} + std::chrono::milliseconds(1999)), 1u);
  EXPECT_EQ(report_seconds(system_clock::time_point{} + std::chrono::seconds(1700000000)),
            1700000000u);
}

}  // namespace
}  // namespace quillory
