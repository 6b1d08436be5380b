/*
 * Tests the report writer against exact expected text. The line helpers are checked one call at a
 * time, and whole reports are compared with golden raw strings, so any change in key order,
 * indentation, commas or escaping makes a test fail. The fixtures never set tool or version, so
 * the goldens hold whatever values RecoveryReport carries by default.
 */
#include "run/report_writer.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

// Level 1 gives two spaces and level 3 gives six. The Windows-style path checks that both
// backslashes and embedded quotes are escaped.
TEST(WriteReportLine, IndentsByLevelAndAlwaysEndsWithComma) {
  std::string out;
  write_report_line(out, 1, "tool", "Quillory");
  write_report_line(out, 3, "source_path", "C:\\data\\a \"b\".fp5");
  EXPECT_EQ(out,
            "  \"tool\": \"Quillory\",\n"
            "      \"source_path\": \"C:\\\\data\\\\a \\\"b\\\".fp5\",\n");
}

// Covers all four combinations of a value or null with or without a comma, plus a tab in a value
// written as the two characters \t.
TEST(WriteReportField, WritesValueOrNullAndTheCommaOnlyWhenAsked) {
  std::string out;
  write_report_field(out, "family", "fp7/fmp12 (FileMaker 7+ family)", true);
  write_report_field(out, "creator", std::nullopt, true);
  write_report_field(out, "error", "tab\there", false);
  write_report_field(out, "error", std::nullopt, false);
  EXPECT_EQ(out,
            "      \"family\": \"fp7/fmp12 (FileMaker 7+ family)\",\n"
            "      \"creator\": null,\n"
            "      \"error\": \"tab\\there\"\n"
            "      \"error\": null\n");
}

TEST(WriteJsonStringArray, OneLineEscapedOrEmptyBrackets) {
  const std::vector<std::string> none;
  const std::vector<std::string> some = {"", "line\nbreak", "\x01", "\xC2\x85"};
  std::string out;
  write_json_string_array(out, none);
  out += '|';
  write_json_string_array(out, some);
  EXPECT_EQ(out, "[]|[\"\", \"line\\nbreak\", \"\\u0001\", \"\\u0085\"]");
}

// Builds one recovered file and one failed file; every field not set here is expected to render as
// null, false or an empty array.
RecoveryReport two_file_preview() {
  RecoveryReport report;
  report.input = "/data";
  report.export_dir = "/work/exports";
  report.generated_unix_seconds = 1700000000;
  report.preview = true;

  FileReport a;
  a.source_path = "/data/a.fp5";
  a.status = FileStatus::recovered;
  a.family = kOlderFamilyText;
  TableReport table;
  table.name = "Table";
  table.field_count = 2;
  table.record_count = 1;
  table.columns = {"Name", "City"};
  table.sample_rows = {{"Ann", "Oslo"}};
  a.tables = {table};
  a.integrity_notes = {"n1", "n2"};
  a.limitations = {"l1", "l2"};

  FileReport b;
  b.source_path = "/data/b.fp3";
  b.status = FileStatus::failed;
  // The failed entry uses the exact wording of kRejectedInputNote, kOpenedReadOnlyNote,
  // kNoRecoveryLimitation and too_short_message, because the writer copies these strings
  // unchanged.
  b.integrity_notes = {"Malformed or hostile input was rejected without panic.",
                       "Original source file was opened read-only."};
  b.limitations = {"No recovery attempted after validation failure."};
  b.error = "/data/b.fp3 is too short to be a FileMaker database";

  report.files = {a, b};
  return report;
}

// Shows the nesting rules: a "tables" list with content opens a multi-line array, file b's empty
// tables stay "[]", and neither the final file nor the final key carries a comma.
TEST(RenderRecoveryReport, PreviewOfTwoFiles) {
  EXPECT_EQ(render_recovery_report(two_file_preview()), R"golden({
  "tool": "Quillory",
  "version": "0.2.6",
  "input": "/data",
  "export_dir": "/work/exports",
  "generated_unix_seconds": 1700000000,
  "preview": true,
  "files": [
    {
      "source_path": "/data/a.fp5",
      "status": "recovered",
      "family": "fp3/fp5 (FileMaker Pro 3-6 family)",
      "creator": null,
      "tables": [
        {"name": "Table", "field_count": 2, "record_count": 1, "csv_path": null, "columns": ["Name", "City"], "sample_rows": [["Ann", "Oslo"]]}
      ],
      "integrity_notes": ["n1", "n2"],
      "limitations": ["l1", "l2"],
      "source_modified": false,
      "xlsx_path": null,
      "json_path": null,
      "schema_path": null,
      "error": null
    },
    {
      "source_path": "/data/b.fp3",
      "status": "failed",
      "family": null,
      "creator": null,
      "tables": [],
      "integrity_notes": ["Malformed or hostile input was rejected without panic.", "Original source file was opened read-only."],
      "limitations": ["No recovery attempted after validation failure."],
      "source_modified": false,
      "xlsx_path": null,
      "json_path": null,
      "schema_path": null,
      "error": "/data/b.fp3 is too short to be a FileMaker database"
    }
  ]
}
)golden");
}

// With no files, the files array still opens and closes on separate lines, and the unset fields
// render as 0 and false.
TEST(RenderRecoveryReport, RunWithoutFiles) {
  RecoveryReport report;
  report.input = "empty";
  report.export_dir = "out";
  EXPECT_EQ(render_recovery_report(report), R"golden({
  "tool": "Quillory",
  "version": "0.2.6",
  "input": "empty",
  "export_dir": "out",
  "generated_unix_seconds": 0,
  "preview": false,
  "files": [
  ]
}
)golden");
}

TEST(RenderRecoveryReport, ExportEntryWithTwoTablesPathsAndEscapes) {
  RecoveryReport report;
  report.input = "/in/\xFF.fp5";
  report.export_dir = "/out\\x";
  report.generated_unix_seconds = 42;

  FileReport file;
  file.source_path = "/in/\xFF.fp5";
  file.status = FileStatus::recovered;
  file.family = kOlderFamilyText;
  file.creator = "Pro \"5\"";
  TableReport first;
  first.name = "Table (Pro 5.0)";
  first.field_count = 3;
  // The largest std::uint64_t value, which the golden expects std::to_string to print in full.
  first.record_count = 18446744073709551615u;
  first.csv_path = "/out/recovered.table1.csv";
  TableReport second;
  second.name = "T\x7F";
  // A second table left at its defaults shows zero counts and empty columns and sample_rows.
  second.csv_path = "/out/recovered.table2 (2).csv";
  file.tables = {first, second};
  file.integrity_notes = {"a\tb"};
  file.source_modified = true;
  file.xlsx_path = "/out/recovered.xlsx";
  file.json_path = "/out/recovered.json";
  file.schema_path = "/out/recovered.SCHEMA.txt";

  FileReport protected_file;
  protected_file.source_path = "/in/p.fp5";
  protected_file.status = FileStatus::protected_;
  protected_file.family = kOlderFamilyText;
  protected_file.error = "e";

  FileReport unsupported;
  unsupported.source_path = "/in/n.fp7";
  unsupported.status = FileStatus::unsupported;
  unsupported.family = kNewerFamilyText;
  unsupported.creator = "Pro 7.0";
  unsupported.limitations = {"m"};
  unsupported.error = "m";

  report.files = {file, protected_file, unsupported};
  EXPECT_EQ(render_recovery_report(report), R"golden({
  "tool": "Quillory",
  "version": "0.2.6",
  "input": "/in/�.fp5",
  "export_dir": "/out\\x",
  "generated_unix_seconds": 42,
  "preview": false,
  "files": [
    {
      "source_path": "/in/�.fp5",
      "status": "recovered",
      "family": "fp3/fp5 (FileMaker Pro 3-6 family)",
      "creator": "Pro \"5\"",
      "tables": [
        {"name": "Table (Pro 5.0)", "field_count": 3, "record_count": 18446744073709551615, "csv_path": "/out/recovered.table1.csv", "columns": [], "sample_rows": []},
        {"name": "T\u007f", "field_count": 0, "record_count": 0, "csv_path": "/out/recovered.table2 (2).csv", "columns": [], "sample_rows": []}
      ],
      "integrity_notes": ["a\tb"],
      "limitations": [],
      "source_modified": true,
      "xlsx_path": "/out/recovered.xlsx",
      "json_path": "/out/recovered.json",
      "schema_path": "/out/recovered.SCHEMA.txt",
      "error": null
    },
    {
      "source_path": "/in/p.fp5",
      "status": "protected",
      "family": "fp3/fp5 (FileMaker Pro 3-6 family)",
      "creator": null,
      "tables": [],
      "integrity_notes": [],
      "limitations": [],
      "source_modified": false,
      "xlsx_path": null,
      "json_path": null,
      "schema_path": null,
      "error": "e"
    },
    {
      "source_path": "/in/n.fp7",
      "status": "unsupported",
      "family": "fp7/fmp12 (FileMaker 7+ family)",
      "creator": "Pro 7.0",
      "tables": [],
      "integrity_notes": [],
      "limitations": ["m"],
      "source_modified": false,
      "xlsx_path": null,
      "json_path": null,
      "schema_path": null,
      "error": "m"
    }
  ]
}
)golden");
}

// Checks only a fragment, using find, so the rest of the output may change. It pins empty sample
// values as "", several rows as a comma-separated list, and the closing bracket of the tables
// array on the next line.
TEST(RenderRecoveryReport, SampleRowsOfEmptyValuesAndSeveralRows) {
  RecoveryReport report;
  FileReport file;
  file.source_path = "x.fp5";
  file.status = FileStatus::recovered;
  TableReport table;
  table.name = "Table";
  table.columns = {"A", "B"};
  table.sample_rows = {{"", ""}, {"1", "2"}};
  file.tables = {table};
  report.files = {file};
  const std::string text = render_recovery_report(report);
  EXPECT_NE(text.find(R"("columns": ["A", "B"], "sample_rows": [["", ""], ["1", "2"]]}
      ],
)"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace quillory
