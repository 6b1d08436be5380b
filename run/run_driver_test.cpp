#include "run/run_driver.h"

#include <gtest/gtest.h>

#include "run/testing/report_mask.h"
#include "run/testing/temp_folder.h"

namespace quillory {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;
namespace fs = std::filesystem;

std::string error_text(const std::expected<RunSummary, RunError>& result) {
  return result ? std::string("no error") : run_error_text(result.error());
}

TEST(RunRecovery, EmptyFolderCreatesExportFolderAndReportsNoFiles) {
  TempFolder tmp;
  fs::create_directory(tmp / "in");
  write_file(tmp / "in" / "notes.txt", "not a database");
  const RunRequest request{std::nullopt, tmp / "in", tmp / "r" / "s" / "report.json",
                           tmp / "out" / "deep"};
  const auto result = run_recovery(request);
  ASSERT_TRUE(result) << error_text(result);
  EXPECT_EQ(*result, RunSummary{});
  EXPECT_TRUE(fs::is_directory(tmp / "out" / "deep"));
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
  const RunRequest request{5, tmp / "data.txt", tmp / "report.json", tmp / "out"};
  const auto result = run_recovery(request);
  ASSERT_TRUE(result) << error_text(result);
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
  write_file(tmp / "report.json", std::string(10000, '#'));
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
  bool export_dir_created;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class RunFailure : public ::testing::TestWithParam<FailureCase> {};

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
                      return RunRequest{std::nullopt, dir / "gone", dir / "r.json", dir / "out"};
                    },
                    [](const fs::path& dir) {
                      return (dir / "gone").string() + ": No such file or directory (os error 2)";
                    },
                    false},
        FailureCase{"input_neither_file_nor_folder",
                    [](const fs::path& dir) {
                      return RunRequest{std::nullopt, "/dev/null", dir / "r.json", dir / "out"};
                    },
                    [](const fs::path&) {
                      return std::string("/dev/null is neither a file nor a directory");
                    },
                    false},
        FailureCase{"export_dir_is_a_file",
                    [](const fs::path& dir) {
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
                      return RunRequest{std::nullopt, dir / "in", dir / "r.json", dir / "blocker" / "x"};
                    },
                    [](const fs::path& dir) {
                      return (dir / "blocker" / "x").string() + ": Not a directory (os error 20)";
                    },
                    false},
        FailureCase{"report_folder_is_a_file",
                    [](const fs::path& dir) {
                      write_file(dir / "blocker", "file");
                      return RunRequest{std::nullopt, dir / "in", dir / "blocker" / "r.json", dir / "out"};
                    },
                    [](const fs::path& dir) {
                      return (dir / "blocker").string() + ": Not a directory (os error 20)";
                    },
                    true},
        FailureCase{"report_is_a_folder",
                    [](const fs::path& dir) {
                      fs::create_directory(dir / "r.json");
                      return RunRequest{std::nullopt, dir / "in", dir / "r.json", dir / "out"};
                    },
                    [](const fs::path& dir) {
                      return (dir / "r.json").string() + ": Is a directory (os error 21)";
                    },
                    true}),
    [](const auto& tc) { return std::string(tc.param.label); });

TEST(ReportSeconds, WholeSecondsAndZeroBefore1970) {
  using std::chrono::system_clock;
  EXPECT_EQ(report_seconds(system_clock::time_point{}), 0u);
  EXPECT_EQ(report_seconds(system_clock::time_point{} - std::chrono::hours(1)), 0u);
  EXPECT_EQ(report_seconds(system_clock::time_point{} + std::chrono::milliseconds(1999)), 1u);
  EXPECT_EQ(report_seconds(system_clock::time_point{} + std::chrono::seconds(1700000000)),
            1700000000u);
}

}  // namespace
}  // namespace quillory
