// quillory-gui --rescue-run over generated and real database files, run as
// its own process: exit codes, messages, the report and the exported bytes.

#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

#include "exports/json_export.h"
#include "exports/schema_txt.h"
#include "exports/xlsx.h"
#include "run/testing/child_process.h"
#include "run/testing/rescue_run_args.h"
#include "run/testing/report_mask.h"
#include "run/testing/table_files.h"
#include "run/testing/temp_folder.h"

namespace quillory {
namespace {

using testing::ChildOptions;
using testing::ChildResult;
using testing::folder_names;
using testing::kPeopleCsv;
using testing::masked_report;
using testing::people_spec;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;
using testing::write_table_file;
namespace fs = std::filesystem;
using Names = std::set<std::string>;

const fs::path kProgram = QUILLORY_GUI_PATH;

// Runs an export (no rows) or a preview of `input`.
ChildResult rescue(const fs::path& input, const fs::path& report, const fs::path& out,
                   std::optional<std::string> rows = std::nullopt,
                   const ChildOptions& options = {}) {
  std::vector<std::string> args = testing::rescue_run_args(input, report, out);
  if (rows) {
    args.push_back("--preview-rows");
    args.push_back(*rows);
  }
  return testing::run_child(kProgram, args, options);
}

std::string report_head(const fs::path& input, const fs::path& out, bool preview) {
  return "{\n"
         "  \"tool\": \"Quillory\",\n"
         "  \"version\": \"0.2.6\",\n"
         "  \"input\": \"" + input.string() + "\",\n"
         "  \"export_dir\": \"" + out.string() + "\",\n"
         "  \"generated_unix_seconds\": <seconds>,\n"
         "  \"preview\": " + (preview ? "true" : "false") + ",\n"
         "  \"files\": [\n";
}

const std::string kReportTail = "  ]\n}\n";

std::string short_file_entry(const fs::path& source, bool last) {
  return "    {\n"
         "      \"source_path\": \"" + source.string() + "\",\n"
         "      \"status\": \"failed\",\n"
         "      \"family\": null,\n"
         "      \"creator\": null,\n"
         "      \"tables\": [],\n"
         "      \"integrity_notes\": [\"Malformed or hostile input was rejected without panic.\", "
         "\"Original source file was opened read-only.\"],\n"
         "      \"limitations\": [\"No recovery attempted after validation failure.\"],\n"
         "      \"source_modified\": false,\n"
         "      \"xlsx_path\": null,\n"
         "      \"json_path\": null,\n"
         "      \"schema_path\": null,\n"
         "      \"error\": \"" + source.string() + " is too short to be a FileMaker database\"\n"
         "    }" + (last ? "\n" : ",\n");
}

const std::string kFamilyNote =
    "Genuine FileMaker container detected: fp3/fp5 (FileMaker Pro 3-6 family) family.";
const std::string kCharacterSet =
    "Text is decoded from MacRoman (the original character set), so accented letters and "
    "symbols are preserved.";
const std::string kReadOnly = "Your original file was opened read-only and left exactly as it was.";

std::string people_export_entry(const fs::path& source, const fs::path& out,
                                const std::string& suffix, bool last = true) {
  const auto at = [&](const std::string& name) { return (out / name).string(); };
  return "    {\n"
         "      \"source_path\": \"" + source.string() + "\",\n"
         "      \"status\": \"recovered\",\n"
         "      \"family\": \"fp3/fp5 (FileMaker Pro 3-6 family)\",\n"
         "      \"creator\": \"Pro 5.0\",\n"
         "      \"tables\": [\n"
         "        {\"name\": \"Table (Pro 5.0)\", \"field_count\": 3, \"record_count\": 3, "
         "\"csv_path\": \"" + at("people" + suffix + ".csv") + "\", \"columns\": [], "
         "\"sample_rows\": []}\n"
         "      ],\n"
         "      \"integrity_notes\": [\"" + kFamilyNote + "\", \"Recovered 1 table(s), 3 field "
         "definition(s), and 3 record(s).\", \"" + kCharacterSet + "\", \"" + kReadOnly + "\", "
         "\"File reports it was created by \\\"Pro 5.0\\\".\", \"Exported to CSV, XLSX (one sheet "
         "per table), and structured JSON, plus a human-readable SCHEMA.txt of the table/field "
         "layout. The JSON preserves each field's raw stored type record for audit; values are "
         "exported exactly as decoded.\"],\n"
         "      \"limitations\": [\"This release recovers tables, field names/types, and record "
         "values to CSV, XLSX, and JSON. Layouts, scripts, calculations, value lists, container "
         "(media) fields, and inter-table relationships are database *behaviour* and are not "
         "carried across.\", \"Field values are recovered as text; only fields whose type is "
         "positively verified as a number are written as numeric spreadsheet cells (and only "
         "when the value parses as a number). No date/time reformatting is applied \xE2\x80\x94 "
         "stored values are exported verbatim.\"],\n"
         "      \"source_modified\": false,\n"
         "      \"xlsx_path\": \"" + at("people" + suffix + ".xlsx") + "\",\n"
         "      \"json_path\": \"" + at("people" + suffix + ".json") + "\",\n"
         "      \"schema_path\": \"" + at("people" + suffix + ".SCHEMA.txt") + "\",\n"
         "      \"error\": null\n"
         "    }" + (last ? "\n" : ",\n");
}

// people.fp5 and a file too short to read, in one folder.
struct Inputs {
  TempFolder tmp;
  fs::path in = tmp / "in";
  fs::path out = tmp / "out";
  fs::path report = tmp / "report.json";
  Inputs() {
    fs::create_directory(in);
    write_table_file(in / "people.fp5", people_spec());
  }
  void add_short_file() { write_file(in / "short.fp3", "0123456789"); }
};

TEST(RescueRunPreview, ReportsRowsAndNotesAndWritesNoExport) {
  Inputs inputs;
  inputs.add_short_file();
  const ChildResult result = rescue(inputs.in, inputs.report, inputs.out, "+2");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(fs::is_empty(inputs.out));
  const std::string people = (inputs.in / "people.fp5").string();
  EXPECT_EQ(
      masked_report(read_file(inputs.report)),
      report_head(inputs.in, inputs.out, true) +
          "    {\n"
          "      \"source_path\": \"" + people + "\",\n"
          "      \"status\": \"recovered\",\n"
          "      \"family\": \"fp3/fp5 (FileMaker Pro 3-6 family)\",\n"
          "      \"creator\": \"Pro 5.0\",\n"
          "      \"tables\": [\n"
          "        {\"name\": \"Table (Pro 5.0)\", \"field_count\": 3, \"record_count\": 3, "
          "\"csv_path\": null, \"columns\": [\"Name\", \"City\", \"Age\"], \"sample_rows\": "
          "[[\"Ann\", \"Caf\xC3\xA9 Street\", \"34\"], [\"Bo, Jr.\", \"\", \"41\"]]}\n"
          "      ],\n"
          "      \"integrity_notes\": [\"" + kFamilyNote + "\", \"Read 1 table(s), 3 field "
          "definition(s), and 3 record(s) out of your file.\", \"" + kCharacterSet + "\", \"" +
          kReadOnly + "\", \"This was a look, not a recovery: no file has been written anywhere "
          "on your computer.\", \"File reports it was created by \\\"Pro 5.0\\\".\"],\n"
          "      \"limitations\": [\"This is a preview: 2 of your 3 record(s) are shown here, and "
          "nothing has been saved to your computer. Running the full recovery writes every "
          "record to CSV, Excel (.xlsx) and JSON, with a SCHEMA.txt of the layout and a recovery "
          "report.\", \"Tables, field names and record values come across. Layouts, scripts, "
          "calculations, value lists, container (media) fields and relationships between tables "
          "are database behaviour and are not carried across.\"],\n"
          "      \"source_modified\": false,\n"
          "      \"xlsx_path\": null,\n"
          "      \"json_path\": null,\n"
          "      \"schema_path\": null,\n"
          "      \"error\": null\n"
          "    },\n" +
          short_file_entry(inputs.in / "short.fp3", true) + kReportTail);
}

TEST(RescueRunPreview, TwoRunsDifferOnlyInTheClock) {
  Inputs inputs;
  rescue(inputs.in, inputs.report, inputs.out, "5");
  const std::string first = read_file(inputs.report);
  rescue(inputs.in, inputs.report, inputs.out, "5");
  EXPECT_EQ(masked_report(read_file(inputs.report)), masked_report(first));
}

TEST(RescueRunExport, SavesEveryFileAndReportsWhereTheyWent) {
  Inputs inputs;
  const ChildResult result = rescue(inputs.in, inputs.report, inputs.out);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(folder_names(inputs.out),
            (Names{"people.csv", "people.xlsx", "people.json", "people.SCHEMA.txt"}));
  EXPECT_EQ(read_file(inputs.out / "people.csv"), kPeopleCsv);
  const DbTable table = fixture::expected_table(people_spec());
  const std::vector<const DbTable*> tables = {&table};
  EXPECT_EQ(read_file(inputs.out / "people.json"), render_tables_json(tables));
  EXPECT_EQ(read_file(inputs.out / "people.SCHEMA.txt"), render_schema_txt(tables));
  EXPECT_EQ(read_file(inputs.out / "people.xlsx"), write_xlsx(tables).value().value());
  EXPECT_EQ(masked_report(read_file(inputs.report)),
            report_head(inputs.in, inputs.out, false) +
                people_export_entry(inputs.in / "people.fp5", inputs.out, "") + kReportTail);
}

TEST(RescueRunExport, SecondRunIntoTheSameFolderTakesFreeNames) {
  Inputs inputs;
  ASSERT_EQ(rescue(inputs.in, inputs.report, inputs.out).exit_code, 0);
  write_file(inputs.out / "people (2).json", "someone else's");
  const ChildResult result = rescue(inputs.in, inputs.report, inputs.out);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(folder_names(inputs.out),
            (Names{"people.csv", "people.xlsx", "people.json", "people.SCHEMA.txt",
                   "people (2).csv", "people (2).xlsx", "people (2).json", "people (3).json",
                   "people.SCHEMA (2).txt"}));
  EXPECT_EQ(read_file(inputs.out / "people (2).json"), "someone else's");
  EXPECT_EQ(read_file(inputs.out / "people (2).csv"), kPeopleCsv);
  EXPECT_EQ(read_file(inputs.out / "people (3).json"), read_file(inputs.out / "people.json"));
  const std::string report = read_file(inputs.report);
  EXPECT_NE(report.find("\"csv_path\": \"" + (inputs.out / "people (2).csv").string() + "\""),
            std::string::npos);
  EXPECT_NE(report.find("\"json_path\": \"" + (inputs.out / "people (3).json").string() + "\""),
            std::string::npos);
}

TEST(RescueRunExport, SomeFilesSavedIsCode4WithTheSummary) {
  Inputs inputs;
  inputs.add_short_file();
  const ChildResult result = rescue(inputs.in, inputs.report, inputs.out);
  EXPECT_EQ(result.exit_code, 4);
  EXPECT_EQ(result.err,
            "Saved 1 of 2 files. 1 could not be recovered or saved; the report says why for "
            "each. Your originals have not been touched.\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(masked_report(read_file(inputs.report)),
            report_head(inputs.in, inputs.out, false) +
                people_export_entry(inputs.in / "people.fp5", inputs.out, "", false) +
                short_file_entry(inputs.in / "short.fp3", true) + kReportTail);
}

TEST(RescueRunExport, NoFileSavedIsCode3) {
  Inputs inputs;
  fs::remove(inputs.in / "people.fp5");
  inputs.add_short_file();
  const ChildResult result = rescue(inputs.in / "short.fp3", inputs.report, inputs.out);
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.err,
            "error: Nothing was saved: no file could be recovered and written to the folder you "
            "chose. Your original has not been touched.\n");
  EXPECT_TRUE(fs::is_empty(inputs.out));
}

// ---- A file-size limit (ulimit -f) fails the one save that passes it.

struct FileSizeLimitCase {
  const char* label;
  bool with_people;        // people.fp5 beside big.fp5, small enough for any limit
  bool csv_fits;           // the limit lets big.csv through, not its workbook
  int exit_code;
  Names saved;
  std::string failed_name;  // the export the report says was too large
};

void PrintTo(const FileSizeLimitCase& c, std::ostream* os) { *os << c.label; }

class RescueRunFileSizeLimit : public ::testing::TestWithParam<FileSizeLimitCase> {};

TEST_P(RescueRunFileSizeLimit, FailsThatSaveAndKeepsTheRestAndTheReport) {
  const FileSizeLimitCase& c = GetParam();
  Inputs inputs;
  fixture::TableFileSpec big;
  big.fields = {{1, "Text", 1}};
  for (std::uint32_t r = 1; r <= 3000; ++r) big.records.push_back({r, {{1, "row " + std::to_string(r)}}});
  if (!c.with_people) fs::remove(inputs.in / "people.fp5");
  write_table_file(inputs.in / "big.fp5", big);
  // big.csv is some 30 KB and its workbook several times that.
  ChildOptions limits;
  limits.file_size = c.csv_fits ? 64 * 1024 : 16 * 1024;

  const ChildResult result = rescue(inputs.in, inputs.report, inputs.out, std::nullopt, limits);

  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
  EXPECT_EQ(folder_names(inputs.out), c.saved);  // the cut file left nothing behind
  if (c.csv_fits) {
    std::string csv = "Text\r\n";
    for (int r = 1; r <= 3000; ++r) csv += "row " + std::to_string(r) + "\r\n";
    EXPECT_TRUE(read_file(inputs.out / "big.csv") == csv);
  }
  const std::string report = read_file(inputs.report);
  EXPECT_NE(report.find("\"error\": \"" + (inputs.out / c.failed_name).string() +
                        ": File too large (os error 27)\""),
            std::string::npos)
      << report;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RescueRunFileSizeLimit,
    ::testing::Values(
        FileSizeLimitCase{"nothing_of_the_only_file", false, false, 3, {}, "big.csv"},
        FileSizeLimitCase{"workbook_of_the_only_file", false, true, 4, {"big.csv"}, "big.xlsx"},
        FileSizeLimitCase{"one_file_of_two",
                          true,
                          false,
                          4,
                          {"people.csv", "people.xlsx", "people.json", "people.SCHEMA.txt"},
                          "big.csv"}),
    [](const auto& tc) { return std::string(tc.param.label); });

// ---- Nothing that is not the run's own is replaced.

struct ReportClashCase {
  const char* label;
  // Gives the report path, the input and the file the report would replace.
  std::tuple<fs::path, fs::path, fs::path> (*setup)(const Inputs& inputs);
};

void PrintTo(const ReportClashCase& c, std::ostream* os) { *os << c.label; }

class RescueRunReportClash : public ::testing::TestWithParam<ReportClashCase> {};

TEST_P(RescueRunReportClash, IsRefusedBeforeAnythingIsReadOrWritten) {
  Inputs inputs;
  const auto [report, input, replaced] = GetParam().setup(inputs);
  const std::string database = read_file(inputs.in / "people.fp5");
  const ChildResult result = rescue(input, report, inputs.out);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "error: The report cannot be written to " + report.string() +
                            ": that would replace " + replaced.string() +
                            ", which this run reads. Choose another path for the report; nothing "
                            "was read or written.\n");
  EXPECT_EQ(read_file(inputs.in / "people.fp5"), database);
  EXPECT_FALSE(fs::exists(inputs.out));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RescueRunReportClash,
    ::testing::Values(
        ReportClashCase{"same_path",
                        [](const Inputs& i) {
                          const fs::path db = i.in / "people.fp5";
                          return std::tuple{db, db, db};
                        }},
        ReportClashCase{"link_to_the_input",
                        [](const Inputs& i) {
                          const fs::path db = i.in / "people.fp5";
                          fs::create_symlink(db, i.tmp / "report.json");
                          return std::tuple{i.tmp / "report.json", db, db};
                        }},
        ReportClashCase{"source_of_the_folder",
                        [](const Inputs& i) {
                          const fs::path db = i.in / "people.fp5";
                          return std::tuple{db, i.in, db};
                        }}),
    [](const auto& tc) { return std::string(tc.param.label); });

TEST(RescueRunExport, ReportOverAnExportOfTheRunIsRefusedAndTheExportsStay) {
  Inputs inputs;
  const fs::path report = inputs.out / "people.csv";
  const ChildResult result = rescue(inputs.in, report, inputs.out);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "error: The report cannot be written to " + report.string() +
                            ": that would replace " + report.string() +
                            ", which this run has just saved. Choose another path for the report; "
                            "the exports stay as saved.\n");
  EXPECT_EQ(folder_names(inputs.out),
            (Names{"people.csv", "people.xlsx", "people.json", "people.SCHEMA.txt"}));
  EXPECT_EQ(read_file(inputs.out / "people.csv"), kPeopleCsv);
}

TEST(RescueRunExport, FileSavedInPartIsCode4AndItsExportsAreReported) {
  Inputs inputs;
  // The schema listing's name passes 255 bytes; the rest fit.
  const std::string stem(245, 's');
  fs::rename(inputs.in / "people.fp5", inputs.in / (stem + ".fp5"));
  const ChildResult result = rescue(inputs.in, inputs.report, inputs.out);
  EXPECT_EQ(result.exit_code, 4);
  EXPECT_EQ(result.err,
            "Saved 0 of 1 files in full and 1 in part. 1 could not be recovered or saved in full; "
            "the report says why for each and lists what was written. Your originals have not "
            "been touched.\n");
  EXPECT_EQ(folder_names(inputs.out), (Names{stem + ".csv", stem + ".xlsx", stem + ".json"}));
  const std::string report = read_file(inputs.report);
  EXPECT_NE(report.find("\"json_path\": \"" + (inputs.out / (stem + ".json")).string() + "\""),
            std::string::npos)
      << report;
}

TEST(RescueRunExport, TableWiderThanAWorksheetIsRecoveredWithoutTheWorkbook) {
  Inputs inputs;
  fixture::TableFileSpec wide;
  for (std::uint32_t i = 1; i <= 16'385; ++i) wide.fields.push_back({i, "F" + std::to_string(i), 1});
  wide.records = {{1, {{1, "a"}, {16'385, "z"}}}};
  fs::remove(inputs.in / "people.fp5");
  write_table_file(inputs.in / "wide.fp5", wide);
  const ChildResult result = rescue(inputs.in, inputs.report, inputs.out);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(folder_names(inputs.out), (Names{"wide.csv", "wide.json", "wide.SCHEMA.txt"}));
  const std::string report = read_file(inputs.report);
  EXPECT_NE(report.find("\"status\": \"recovered\""), std::string::npos);
  EXPECT_NE(report.find("\"xlsx_path\": null"), std::string::npos);
  EXPECT_NE(report.find(", \"No Excel workbook (.xlsx) was written: the table \\\"Table\\\" has "
                        "16385 fields, more than the 16,384 columns (A to XFD) of a worksheet. The "
                        "CSV and JSON files hold every record.\"]"),
            std::string::npos)
      << report;
}

// Every open, rename and removal the program makes, as strace saw them.
std::vector<std::string> traced_calls(const fs::path& input, const fs::path& report,
                                      const fs::path& out, const fs::path& log) {
  const std::vector<std::string> args = {
      "strace", "-f", "-qq", "-o", log.string(),
      "-e", "trace=open,openat,openat2,creat,truncate,rename,renameat,renameat2,link,linkat,"
            "unlink,unlinkat",
      kProgram.string(), "--rescue-run", "--input", input.string(), "--report", report.string(),
      "--export-dir", out.string()};
  testing::run_child("/usr/bin/strace", args);
  std::vector<std::string> lines;
  std::istringstream text(read_file(log));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

TEST(RescueRunExport, TheInputIsOnlyEverOpenedForReading) {
  if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  Inputs inputs;
  const fs::path database = inputs.in / "people.fp5";
  for (const fs::path& input : {database, inputs.in}) {
    const auto lines = traced_calls(input, inputs.report, inputs.out, inputs.tmp / "trace.log");
    const std::string quoted = "\"" + database.string() + "\"";
    int reads = 0;
    for (const std::string& line : lines) {
      if (line.find(quoted) == std::string::npos) continue;
      const bool read_only_open = line.find("open") != std::string::npos &&
                                  line.find("O_RDONLY") != std::string::npos &&
                                  line.find("O_WRONLY") == std::string::npos &&
                                  line.find("O_RDWR") == std::string::npos &&
                                  line.find("O_CREAT") == std::string::npos &&
                                  line.find("O_TRUNC") == std::string::npos;
      EXPECT_TRUE(read_only_open) << line;
      ++reads;
    }
    EXPECT_EQ(reads, 1) << input;
    EXPECT_EQ(folder_names(inputs.in), Names{"people.fp5"});
  }
}

// ---- The real files.

std::string sample(const std::string& name) { return (testing::samples_folder() / name).string(); }

TEST(RescueRunSamples, PreviewClassifiesEveryFileInPathOrder) {
  QUILLORY_NEED_SAMPLES();
  TempFolder tmp;
  const ChildResult result =
      rescue(testing::samples_folder(), tmp / "report.json", tmp / "out", "5");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  const std::string report = read_file(tmp / "report.json");

  // Each entry's first lines, in the order the run must take the files.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"CAKUNITS-unshuffled.FP5", "\"status\": \"protected\",\n      \"family\": \"fp3/fp5 "
                                  "(FileMaker Pro 3-6 family)\",\n      \"creator\": \"Pro 5.0\""},
      {"Catalogue.fp5", "\"status\": \"recovered\",\n      \"family\": \"fp3/fp5 (FileMaker Pro "
                        "3-6 family)\",\n      \"creator\": \"Pro 5.0\",\n      \"tables\": [\n"
                        "        {\"name\": \"Table (Pro 5.0)\", \"field_count\": 8, "
                        "\"record_count\": 6586, \"csv_path\": null, \"columns\": ["},
      {"Untitled.fmp12", "\"status\": \"unsupported\",\n      \"family\": \"fp7/fmp12 (FileMaker "
                         "7+ family)\",\n      \"creator\": \"Pro 12.0\""},
      {"calendars-unshuffled.fp3", "\"status\": \"recovered\",\n      \"family\": \"fp3/fp5 "
                                   "(FileMaker Pro 3-6 family)\",\n      \"creator\": \"Pro "
                                   "3.0\",\n      \"tables\": [\n        {\"name\": \"Table (Pro "
                                   "3.0)\", \"field_count\": 9, \"record_count\": 116,"},
      {"calendars.fp3", "\"status\": \"recovered\",\n      \"family\": \"fp3/fp5 (FileMaker Pro "
                        "3-6 family)\",\n      \"creator\": \"Pro 3.0\",\n      \"tables\": [\n"
                        "        {\"name\": \"Table (Pro 3.0)\", \"field_count\": 9, "
                        "\"record_count\": 116,"},
      {"data.fp7", "\"status\": \"unsupported\",\n      \"family\": \"fp7/fmp12 (FileMaker 7+ "
                   "family)\",\n      \"creator\": \"Pro 7.0\""},
      {"government.FP3", "\"status\": \"recovered\",\n      \"family\": \"fp3/fp5 (FileMaker "
                         "Pro 3-6 family)\",\n      \"creator\": \"Pro 3.0\",\n      \"tables\": "
                         "[\n        {\"name\": \"Table (Pro 3.0)\", \"field_count\": 11, "
                         "\"record_count\": 2,"},
  };
  std::size_t at = 0;
  for (const auto& [name, lines] : expected) {
    const std::string entry =
        "      \"source_path\": \"" + sample(name) + "\",\n      " + lines;
    const std::size_t found = report.find(entry, at);
    EXPECT_NE(found, std::string::npos) << name << " missing or out of order";
    if (found != std::string::npos) at = found;
  }
  EXPECT_NE(report.find("\"sample_rows\": [[\"\", \"Afrosyrphus varipes\", \"Kenya\", "
                        "\"Aphididae\", "),
            std::string::npos);
  EXPECT_NE(report.find("\"sample_rows\": [[\"1\", \"USA\", \"200,000,000\", \"Bill Clinton\", "),
            std::string::npos);
  EXPECT_TRUE(fs::is_empty(tmp / "out"));
}

TEST(RescueRunSamples, ExportSavesTheReadableFilesAndIsCode4) {
  QUILLORY_NEED_SAMPLES();
  TempFolder tmp;
  const ChildResult result = rescue(testing::samples_folder(), tmp / "report.json", tmp / "out");
  EXPECT_EQ(result.exit_code, 4);
  EXPECT_EQ(result.err,
            "Saved 4 of 7 files. 3 could not be recovered or saved; the report says why for "
            "each. Your originals have not been touched.\n");
  Names expected;
  for (const char* stem : {"Catalogue", "calendars-unshuffled", "calendars", "government"}) {
    for (const char* ext : {".csv", ".xlsx", ".json", ".SCHEMA.txt"}) {
      expected.insert(std::string(stem) + ext);
    }
  }
  EXPECT_EQ(folder_names(tmp / "out"), expected);
  const std::string government = read_file(tmp / "out" / "government.csv");
  EXPECT_NE(government.find("\r\n1,USA,\"200,000,000\",Bill Clinton,"), std::string::npos);
  const std::string catalogue = read_file(tmp / "out" / "Catalogue.csv");
  EXPECT_NE(catalogue.find("\r\n,Afrosyrphus varipes,Kenya,Aphididae,"), std::string::npos);
  EXPECT_EQ(read_file(tmp / "out" / "calendars.csv"),
            read_file(tmp / "out" / "calendars-unshuffled.csv"));
}

}  // namespace
}  // namespace quillory
