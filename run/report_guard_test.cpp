#include "run/report_guard.h"

#include <gtest/gtest.h>

#include "run/testing/temp_folder.h"

namespace quillory {
namespace {

using testing::TempFolder;
using testing::write_file;
namespace fs = std::filesystem;

const std::string kReads =
    ", which this run reads. Choose another path for the report; nothing was read or written.";
const std::string kSaved =
    ", which this run has just saved. Choose another path for the report; the exports stay as "
    "saved.";

// A folder `in` with a.fp5 and b.fp5 (both sources) and a file x.fp5
// outside it that the run does not read.
struct Files {
  TempFolder tmp;
  fs::path in = tmp / "in";
  std::vector<fs::path> sources = {in / "a.fp5", in / "b.fp5"};
  Files() {
    fs::create_directory(in);
    for (const auto& source : sources) write_file(source, "db " + source.filename().string());
    write_file(tmp / "x.fp5", "not read");
  }
};

struct SourceCase {
  const char* label;
  // Prepares the report path; returns it.
  fs::path (*report)(const Files& f);
  // The path the refusal names; nothing when the report path is fine.
  std::optional<fs::path> (*named)(const Files& f);
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.label; }

class OverSources : public ::testing::TestWithParam<SourceCase> {};

TEST_P(OverSources, RefusesOnlyWhatWouldReplaceAFileTheRunReads) {
  const Files f;
  const fs::path report = GetParam().report(f);
  const auto refused = refuse_report_over_sources(report, f.in, f.sources);
  const auto named = GetParam().named(f);
  if (!named) {
    EXPECT_FALSE(refused) << run_error_text(*refused);
    return;
  }
  ASSERT_TRUE(refused);
  EXPECT_EQ(run_error_text(*refused), "The report cannot be written to " + report.string() +
                                          ": that would replace " + named->string() + kReads);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverSources,
    ::testing::Values(
        SourceCase{"the_source_itself", [](const Files& f) { return f.sources[1]; },
                   [](const Files& f) -> std::optional<fs::path> { return f.sources[1]; }},
        SourceCase{"another_spelling",
                   [](const Files& f) { return f.in / "." / "a.fp5"; },
                   [](const Files& f) -> std::optional<fs::path> { return f.sources[0]; }},
        SourceCase{"link_to_a_source",
                   [](const Files& f) {
                     fs::create_symlink(f.sources[0], f.tmp / "r.json");
                     return f.tmp / "r.json";
                   },
                   [](const Files& f) -> std::optional<fs::path> { return f.sources[0]; }},
        SourceCase{"hard_link_to_a_source",
                   [](const Files& f) {
                     fs::create_hard_link(f.sources[1], f.tmp / "r.json");
                     return f.tmp / "r.json";
                   },
                   [](const Files& f) -> std::optional<fs::path> { return f.sources[1]; }},
        // The report's temporary file is private to the run and replaces
        // nothing: a source at an old temporary name is no clash.
        SourceCase{"temporary_name_holds_a_source",
                   [](const Files& f) {
                     fs::create_hard_link(f.sources[0], f.in / ".r.json.partial");
                     return f.in / "r.json";
                   },
                   [](const Files&) -> std::optional<fs::path> { return std::nullopt; }},
        SourceCase{"the_input_folder", [](const Files& f) { return f.in; },
                   [](const Files& f) -> std::optional<fs::path> { return f.in; }},
        SourceCase{"a_new_file", [](const Files& f) { return f.in / "r.json"; },
                   [](const Files&) -> std::optional<fs::path> { return std::nullopt; }},
        SourceCase{"an_earlier_report",
                   [](const Files& f) {
                     write_file(f.tmp / "r.json", "{}");
                     return f.tmp / "r.json";
                   },
                   [](const Files&) -> std::optional<fs::path> { return std::nullopt; }},
        SourceCase{"a_file_the_run_does_not_read", [](const Files& f) { return f.tmp / "x.fp5"; },
                   [](const Files&) -> std::optional<fs::path> { return std::nullopt; }}),
    [](const auto& tc) { return std::string(tc.param.label); });

TEST(OverSources, SingleFileInputIsItsOwnSource) {
  const Files f;
  const std::vector<fs::path> sources = {f.sources[0]};
  const auto refused = refuse_report_over_sources(f.sources[0], f.sources[0], sources);
  ASSERT_TRUE(refused);
  EXPECT_EQ(run_error_text(*refused), "The report cannot be written to " + f.sources[0].string() +
                                          ": that would replace " + f.sources[0].string() +
                                          kReads);
}

// Entries with exports saved: one recovered, one failed after its CSV.
std::vector<FileReport> saved_entries(const fs::path& out) {
  for (const char* name : {"a.csv", "a.xlsx", "a.json", "a.SCHEMA.txt", "b.csv"}) {
    write_file(out / name, name);
  }
  FileReport a;
  a.status = FileStatus::recovered;
  a.tables = {TableReport{"Table", {}, {}, out / "a.csv", 1, 1}};
  a.xlsx_path = out / "a.xlsx";
  a.json_path = out / "a.json";
  a.schema_path = out / "a.SCHEMA.txt";
  FileReport b;
  b.status = FileStatus::failed;
  b.tables = {TableReport{"Table", {}, {}, out / "b.csv", 1, 1}};
  return {a, b};
}

struct ExportCase {
  const char* label;
  std::string report;                // in the export folder
  std::optional<std::string> named;  // the export the refusal names
  bool link = false;                 // the report path is a link to `named`
};

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.label; }

class OverExports : public ::testing::TestWithParam<ExportCase> {};

TEST_P(OverExports, RefusesToReplaceAnExportOfThisRun) {
  const ExportCase& c = GetParam();
  TempFolder out;
  const auto files = saved_entries(out.path());
  if (c.link) fs::create_symlink(out / *c.named, out / c.report);
  const auto refused = refuse_report_over_exports(out / c.report, files);
  if (!c.named) {
    EXPECT_FALSE(refused) << run_error_text(*refused);
    return;
  }
  ASSERT_TRUE(refused);
  EXPECT_EQ(run_error_text(*refused), "The report cannot be written to " +
                                          (out / c.report).string() + ": that would replace " +
                                          (out / *c.named).string() + kSaved);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverExports,
    ::testing::Values(ExportCase{"csv", "a.csv", "a.csv"},
                      ExportCase{"workbook", "a.xlsx", "a.xlsx"},
                      ExportCase{"json", "a.json", "a.json"},
                      ExportCase{"schema", "a.SCHEMA.txt", "a.SCHEMA.txt"},
                      ExportCase{"csv_of_a_failed_file", "b.csv", "b.csv"},
                      ExportCase{"link_to_an_export", "r.json", "a.json", true},
                      ExportCase{"new_name", "r.json", std::nullopt}),
    [](const auto& tc) { return std::string(tc.param.label); });

}  // namespace
}  // namespace quillory
