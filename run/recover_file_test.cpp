/*
 * Tests recover_file end to end against table files built on disk in temporary folders. It covers
 * which files are rejected and why, what a preview reports without writing, and what an export
 * writes byte for byte. It also covers how failures, taken names, format limits and disk room
 * change the outcome. Hooks from save_hooks.h, each held by a ScopedHook, inject naming failures,
 * a smaller ZIP limit, a set thread count or a given free space for one test. The report texts are
 * spelled out in full, so any change to a note or message shows here.
 */
#include "run/recover_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <map>

#include "exports/csv.h"
#include "exports/json_export.h"
#include "exports/schema_txt.h"
#include "exports/xlsx.h"
#include "run/testing/save_hooks.h"
#include "run/testing/table_files.h"
#include "run/testing/temp_folder.h"

namespace quillory {
namespace {

using testing::folder_names;
using testing::kPeopleCsv;
using testing::people_spec;
using testing::read_file;
using testing::TempFolder;
using testing::write_bytes;
using testing::write_file;
using testing::write_table_file;
namespace fs = std::filesystem;
using Texts = std::vector<std::string>;
using Status = FileRejection::Status;

// The expected notes and messages are written out whole, so any change to a text shows as a
// failing comparison.
const std::string kFamilyNote =
    "Genuine FileMaker container detected: fp3/fp5 (FileMaker Pro 3-6 family) family.";
const std::string kCharacterSet =
    "Text is decoded from MacRoman (the original character set), so accented letters and "
    "symbols are preserved.";
const std::string kReadOnly = "Your original file was opened read-only and left exactly as it was.";
const std::string kLookOnly =
    "This was a look, not a recovery: no file has been written anywhere on your computer.";
const std::string kPreviewSize =
    "The file's size does not match the block count its own index declares \xE2\x80\x94 it may be "
    "truncated or re-packed. What was readable is counted above; treat missing records as "
    "possible, not as proof they never existed.";
const std::string kExportSize =
    "The file's size does not match the block count its own index declares \xE2\x80\x94 it may be "
    "truncated or re-packed. What was readable is recovered above; treat missing records as "
    "possible, not as proof they never existed.";
const std::string kExportNote =
    "Exported to CSV, XLSX (one sheet per table), and structured JSON, plus a human-readable "
    "SCHEMA.txt of the table/field layout. The JSON preserves each field's raw stored type record "
    "for audit; values are exported exactly as decoded.";
const std::string kCarryOver =
    "Tables, field names and record values come across. Layouts, scripts, calculations, value "
    "lists, container (media) fields and relationships between tables are database behaviour and "
    "are not carried across.";
const std::string kScope =
    "This release recovers tables, field names/types, and record values to CSV, XLSX, and JSON. "
    "Layouts, scripts, calculations, value lists, container (media) fields, and inter-table "
    "relationships are database *behaviour* and are not carried across.";
const std::string kTextOnly =
    "Field values are recovered as text; only fields whose type is positively verified as a "
    "number are written as numeric spreadsheet cells (and only when the value parses as a "
    "number). No date/time reformatting is applied \xE2\x80\x94 stored values are exported "
    "verbatim.";
const std::string kNewerMessage =
    "This is a genuine FileMaker 7+ file (.fp7/.fmp12 family). This release fully recovers the "
    "older .fp3/.fp5 (FileMaker Pro 3-6) family; .fp7 and .fmp12 decoding (which uses XOR "
    "obfuscation and SCSU-compressed text) is on the way and is reported honestly rather than "
    "half-recovered.";
const std::string kNothingReadable =
    "No readable field definitions or records were found in this FileMaker file. It may be "
    "password-protected or encrypted, or too damaged to read; no password was tried and nothing "
    "was modified.";

// The expected first preview limitation for `shown` rows out of `total` records.
std::string preview_limit(int shown, int total) {
  return "This is a preview: " + std::to_string(shown) + " of your " + std::to_string(total) +
         " record(s) are shown here, and nothing has been saved to your computer. Running the "
         "full recovery writes every record to CSV, Excel (.xlsx) and JSON, with a SCHEMA.txt of "
         "the layout and a recovery report.";
}

// On a rejection the failure is recorded and a static empty RecoveredFile is returned, so the test
// can go on checking fields without crashing.
const RecoveredFile& recovered(const FileOutcome& outcome) {
  if (const auto* rejection = std::get_if<FileRejection>(&outcome)) {
    ADD_FAILURE() << "rejected: " << rejection->message;
    static const RecoveredFile none;
    return none;
  }
  return std::get<RecoveredFile>(outcome);
}

// Records a failure and returns a default FileRejection when the outcome was a recovery.
FileRejection rejected(const FileOutcome& outcome) {
  if (const auto* rejection = std::get_if<FileRejection>(&outcome)) return *rejection;
  ADD_FAILURE() << "recovered, not rejected";
  return {};
}

// ---- Files that are not recovered.

struct RejectionCase {
  const char* label;
  const char* name;
  void (*make)(const fs::path& path);  // nullptr: nothing at the path
  Status status;
  FamilyCode family;
  std::optional<std::string> creator;
  std::string message;    // after the path, or the whole message
  bool message_has_path;
};

void PrintTo(const RejectionCase& c, std::ostream* os) { *os << c.label; }

class Rejections : public ::testing::TestWithParam<RejectionCase> {};

TEST_P(Rejections, NameTheReasonAndWriteNothing) {
  const RejectionCase& c = GetParam();
  TempFolder tmp;
  const fs::path source = tmp / c.name;
  if (c.make) c.make(source);
  fs::create_directory(tmp / "out");
  const auto before = folder_names(tmp.path());

  // Each case runs twice, once as an export and once as a preview of 5 rows, and both runs must
  // reject the same way.
  for (const auto rows : {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{5}}) {
    const FileRejection rejection = rejected(recover_file(source, tmp / "out", rows));
    EXPECT_EQ(rejection.status, c.status);
    EXPECT_EQ(rejection.family, c.family);
    EXPECT_EQ(rejection.creator, c.creator);
    EXPECT_EQ(rejection.message,
              c.message_has_path ? source.string() + c.message : c.message);
  }
  // Neither run may add, remove or change anything in the temporary folder or the export folder.
  EXPECT_EQ(folder_names(tmp.path()), before);
  EXPECT_TRUE(fs::is_empty(tmp / "out"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rejections,
    ::testing::Values(
        RejectionCase{"wrong_extension_absent", "notes.txt", nullptr, Status::unsupported,
                      FamilyCode::none, std::nullopt,
                      " is not a FileMaker .fp3/.fp5/.fp7/.fmp12 file", true},
        RejectionCase{"wrong_extension_readable", "people.fp5.bak",
                      [](const fs::path& p) { write_table_file(p, people_spec()); },
                      Status::unsupported, FamilyCode::none, std::nullopt,
                      " is not a FileMaker .fp3/.fp5/.fp7/.fmp12 file", true},
        RejectionCase{"missing", "gone.fp5", nullptr, Status::failed, FamilyCode::none,
                      std::nullopt, ": No such file or directory (os error 2)", true},
        RejectionCase{"folder", "folder.fp5", [](const fs::path& p) { fs::create_directory(p); },
                      Status::failed, FamilyCode::none, std::nullopt,
                      ": Is a directory (os error 21)", true},
        RejectionCase{"ten_bytes", "a.fp5", [](const fs::path& p) { write_file(p, "0123456789"); },
                      Status::failed, FamilyCode::none, std::nullopt,
                      " is too short to be a FileMaker database", true},
        RejectionCase{"no_signature", "b.fp3",
                      [](const fs::path& p) { write_file(p, std::string(100, 'z')); },
                      Status::failed, FamilyCode::none, std::nullopt,
                      " does not carry the FileMaker signature", true},
        RejectionCase{"nothing_readable", "c.FP5",
                      [](const fs::path& p) {
                        // A built file with a creator but no tables parses as nothing readable;
                        // the upper-case extension still passes the extension check.
                        write_bytes(p, fixture::FileBuilder().creator("Pro 3.0").build());
                      },
                      Status::protected_, FamilyCode::older, "Pro 3.0", kNothingReadable, false}),
    [](const auto& tc) { return std::string(tc.param.label); });

TEST(RejectionMessage, ShowsInvalidBytesOfThePathAsReplacement) {
  TempFolder tmp;
  // The byte after "caf" is a three-byte lead followed by '.', so path_display_text shows one
  // U+FFFD there and keeps the rest of the path unchanged.
  const FileRejection rejection = rejected(recover_file(tmp / "caf\xE9.txt", tmp / "out", {}));
  EXPECT_EQ(rejection.message,
            tmp.path().string() + "/caf\xEF\xBF\xBD.txt is not a FileMaker .fp3/.fp5/.fp7/.fmp12 file");
}

struct SampleCase {
  const char* file;
  Status status;
  FamilyCode family;
  std::string creator;
  std::string message;
};

void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.file; }

class SampleRejections : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleRejections, RealFilesThatAreNotRead) {
  QUILLORY_NEED_SAMPLES();
  TempFolder out;
  const FileRejection rejection =
      rejected(recover_file(testing::samples_folder() / GetParam().file, out.path(), {}));
  // The whole rejection is compared, so `saved` must stay empty for these files.
  EXPECT_EQ(rejection, (FileRejection{GetParam().status, GetParam().family, GetParam().creator,
                                      GetParam().message}));
  EXPECT_TRUE(fs::is_empty(out.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SampleRejections,
    ::testing::Values(
        SampleCase{"data.fp7", Status::unsupported, FamilyCode::newer, "Pro 7.0", kNewerMessage},
        SampleCase{"Untitled.fmp12", Status::unsupported, FamilyCode::newer, "Pro 12.0",
                   kNewerMessage},
        SampleCase{"CAKUNITS-unshuffled.FP5", Status::protected_, FamilyCode::older, "Pro 5.0",
                   kNothingReadable}));

// ---- Preview.

TEST(Preview, ReportsColumnsSampleRowsAndNotesWithoutWriting) {
  TempFolder tmp;
  write_table_file(tmp / "people.fp5", people_spec());
  const FileOutcome outcome = recover_file(tmp / "people.fp5", tmp / "out", 2);
  const RecoveredFile& file = recovered(outcome);

  ASSERT_EQ(file.tables.size(), 1u);
  // In a preview the report holds the column names and only the first 2 records as sample rows,
  // while the counts still give all 3 fields and 3 records; no CSV path is set.
  EXPECT_EQ(file.tables[0],
            (TableReport{"Table (Pro 5.0)",
                         {"Name", "City", "Age"},
                         {{"Ann", "Caf\xC3\xA9 Street", "34"}, {"Bo, Jr.", "", "41"}},
                         std::nullopt,
                         3,
                         3}));
  // The five fixed notes come first, then the creator note, since the file names a creator and its
  // size matches.
  EXPECT_EQ(file.integrity_notes,
            (Texts{kFamilyNote,
                   "Read 1 table(s), 3 field definition(s), and 3 record(s) out of your file.",
                   kCharacterSet, kReadOnly, kLookOnly,
                   "File reports it was created by \"Pro 5.0\"."}));
  EXPECT_EQ(file.limitations, (Texts{preview_limit(2, 3), kCarryOver}));
  EXPECT_EQ(file.creator, "Pro 5.0");
  EXPECT_EQ(file.family, FamilyCode::older);
  EXPECT_FALSE(file.xlsx_path || file.json_path || file.schema_path);
  // Only the source file remains: a preview does not even create the export folder.
  EXPECT_EQ(folder_names(tmp.path()), std::set<std::string>{"people.fp5"});
}

struct RowsCase {
  std::uint64_t rows;
  std::size_t records;
  std::size_t shown;
};

class PreviewRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(PreviewRows, LimitationCountsTheRowsShown) {
  TempFolder tmp;
  fixture::TableFileSpec layout;
  layout.fields = {{1, "N", 1}};
  for (std::uint32_t r = 1; r <= GetParam().records; ++r) {
    layout.records.push_back({r, {{1, std::to_string(r)}}});
  }
  write_table_file(tmp / "n.fp3", layout);
  const FileOutcome outcome = recover_file(tmp / "n.fp3", tmp / "out", GetParam().rows);
  const RecoveredFile& file = recovered(outcome);
  ASSERT_EQ(file.tables.size(), 1u);
  // The sample rows are capped both by the requested rows and by the record count.
  EXPECT_EQ(file.tables[0].sample_rows.size(), GetParam().shown);
  EXPECT_EQ(file.limitations.at(0), preview_limit(static_cast<int>(GetParam().shown),
                                                  static_cast<int>(GetParam().records)));
  // No creator in the file: no creator note, and the table has the plain name.
  EXPECT_EQ(file.integrity_notes.size(), 5u);
  EXPECT_EQ(file.tables[0].name, "Table");
}

// Asking for more rows than there are records shows every record, 5 of 12 shows 5, and 0 shows
// none while the limitation still reads 0 of 12.
INSTANTIATE_TEST_SUITE_P(Cases, PreviewRows,
                         ::testing::Values(RowsCase{5, 3, 3}, RowsCase{5, 12, 5},
                                           RowsCase{0, 12, 0}));

TEST(Preview, SizeMismatchAddsItsNoteLast) {
  TempFolder tmp;
  auto layout = people_spec();
  auto bytes = fixture::build_table_file(layout);
  bytes.resize(bytes.size() + 1024);  // one block more than the file declares
  write_bytes(tmp / "p.fp5", bytes);
  const FileOutcome outcome = recover_file(tmp / "p.fp5", tmp / "out", 5);
  // The size note is last here because it is appended after the creator note.
  EXPECT_EQ(recovered(outcome).integrity_notes.back(), kPreviewSize);
}

TEST(Preview, ReadsAtMost256MiB) {
  TempFolder tmp;
  auto bytes = fixture::build_table_file(people_spec());
  // Declare exactly 256 MiB, then make the file larger: only a reader that
  // stops at 256 MiB sees the sizes agree.
  constexpr std::uint32_t kDeclared = (268'435'456u - 2048u) / 1024u;
  // kDeclared is 262142, and 262142 × 1024 + 2048 = 268,435,456; it is written big-endian into the
  // four bytes at offset 2054.
  bytes[2054] = static_cast<std::uint8_t>(kDeclared >> 24);
  bytes[2055] = static_cast<std::uint8_t>(kDeclared >> 16);
  bytes[2056] = static_cast<std::uint8_t>(kDeclared >> 8);
  bytes[2057] = static_cast<std::uint8_t>(kDeclared);
  write_bytes(tmp / "big.fp5", bytes);
  // The file ends 4096 bytes past the cap, so a reader of the whole file would see a size
  // mismatch; with the cap in place the size note is absent and all 3 records are still read.
  fs::resize_file(tmp / "big.fp5", 268'435'456u + 4096u);
  const FileOutcome outcome = recover_file(tmp / "big.fp5", tmp / "out", 1);
  const RecoveredFile& file = recovered(outcome);
  EXPECT_NE(file.integrity_notes.back(), kPreviewSize);
  EXPECT_EQ(file.tables.at(0).record_count, 3u);

  // The same file cut one byte short of the cap does not match.
  fs::resize_file(tmp / "big.fp5", 268'435'456u - 1);
  const FileOutcome cut = recover_file(tmp / "big.fp5", tmp / "out", 1);
  EXPECT_EQ(recovered(cut).integrity_notes.back(), kPreviewSize);
}

// ---- Export.

std::vector<const DbTable*> refs(const DbTable& table) { return {&table}; }

TEST(Export, WritesFourFilesWithTheBytesOfTheWriters) {
  TempFolder tmp;
  write_table_file(tmp / "people.fp5", people_spec());
  const FileOutcome outcome = recover_file(tmp / "people.fp5", tmp / "out", std::nullopt);
  const RecoveredFile& file = recovered(outcome);

  const fs::path out = tmp / "out";
  ASSERT_EQ(file.tables.size(), 1u);
  EXPECT_EQ(file.tables[0], (TableReport{"Table (Pro 5.0)", {}, {}, out / "people.csv", 3, 3}));
  EXPECT_EQ(file.xlsx_path, out / "people.xlsx");
  EXPECT_EQ(file.json_path, out / "people.json");
  EXPECT_EQ(file.schema_path, out / "people.SCHEMA.txt");
  EXPECT_EQ(folder_names(out), (std::set<std::string>{"people.csv", "people.xlsx", "people.json",
                                                      "people.SCHEMA.txt"}));

  // Each file must equal the in-memory writer's output for the table the fixture expects, so
  // streaming changes no byte.
  EXPECT_EQ(read_file(out / "people.csv"), kPeopleCsv);
  const DbTable table = fixture::expected_table(people_spec());
  EXPECT_EQ(read_file(out / "people.json"), render_tables_json(refs(table)));
  EXPECT_EQ(read_file(out / "people.SCHEMA.txt"), render_schema_txt(refs(table)));
  EXPECT_EQ(read_file(out / "people.xlsx"), write_xlsx(refs(table)).value().value());

  // The export notes differ from the preview's: a "Recovered" count note, no look-only note, and
  // the export note last.
  EXPECT_EQ(file.integrity_notes,
            (Texts{kFamilyNote, "Recovered 1 table(s), 3 field definition(s), and 3 record(s).",
                   kCharacterSet, kReadOnly, "File reports it was created by \"Pro 5.0\".",
                   kExportNote}));
  EXPECT_EQ(file.limitations, (Texts{kScope, kTextOnly}));
  EXPECT_EQ(file.creator, "Pro 5.0");
}

TEST(Export, UnknownKindsAndSizeMismatchAddTheirNotesInOrder) {
  TempFolder tmp;
  fixture::TableFileSpec layout;
  layout.creator = "Pro 3.0";
  // Kinds 4 and 0 are reported as unrecognised and listed by name in field order, while kind 1 is
  // not listed.
  layout.fields = {{1, "Name", 1}, {2, "Photo", 4}, {3, "Memo", 0}};
  layout.records = {{1, {{1, "a"}}}};
  auto bytes = fixture::build_table_file(layout);
  bytes.resize(bytes.size() + 10);
  write_bytes(tmp / "kinds.fp3", bytes);
  const FileOutcome outcome = recover_file(tmp / "kinds.fp3", tmp / "out", std::nullopt);
  // The order, traced through export_notes, is: the creator note, the size note for the 10 extra
  // bytes, the unknown-type note, then the export note.
  EXPECT_EQ(recovered(outcome).integrity_notes,
            (Texts{kFamilyNote, "Recovered 1 table(s), 3 field definition(s), and 1 record(s).",
                   kCharacterSet, kReadOnly, "File reports it was created by \"Pro 3.0\".",
                   kExportSize,
                   "Field type(s) recovered by name but with an unrecognised type code: Photo, Memo.",
                   kExportNote}));
}

TEST(Export, TakenNamesGiveNumberedFilesAndTheReportNamesThem) {
  TempFolder tmp;
  write_table_file(tmp / "people.fp5", people_spec());
  fs::create_directory(tmp / "out");
  // Only people.csv is taken, so only the CSV gets the numbered name "people (2).csv"; the
  // workbook keeps people.xlsx, and the earlier file stays as it was.
  write_file(tmp / "out" / "people.csv", "keep me");
  const FileOutcome outcome = recover_file(tmp / "people.fp5", tmp / "out", std::nullopt);
  const RecoveredFile& file = recovered(outcome);
  EXPECT_EQ(file.tables.at(0).csv_path, tmp / "out" / "people (2).csv");
  EXPECT_EQ(file.xlsx_path, tmp / "out" / "people.xlsx");
  EXPECT_EQ(read_file(tmp / "out" / "people.csv"), "keep me");
  EXPECT_EQ(read_file(tmp / "out" / "people (2).csv"), kPeopleCsv);
}

TEST(Export, StemThatIsNotValidUnicodeBecomesRecovered) {
  TempFolder tmp;
  // The stem holds a byte that is not valid UTF-8, so every export is named with the stem
  // "recovered" instead.
  write_table_file(tmp / "caf\xE9.fp5", people_spec());
  const FileOutcome outcome = recover_file(tmp / "caf\xE9.fp5", tmp / "out", std::nullopt);
  // recovered() only checks that the file was not rejected; its report is not compared.
  recovered(outcome);
  EXPECT_EQ(folder_names(tmp / "out"),
            (std::set<std::string>{"recovered.csv", "recovered.xlsx", "recovered.json",
                                   "recovered.SCHEMA.txt"}));
}

// Fails the naming of whichever export has the extension `Ext`, as a full
// disk would.
template <const char* Ext>
std::error_code disk_full_at(const fs::path& final_path) {
  // An empty error_code lets the naming go ahead. The template argument must point to an array
  // with static storage, hence kJson and kCsv.
  return final_path.extension() == Ext ? std::make_error_code(std::errc::no_space_on_device)
                                       : std::error_code{};
}
constexpr char kJson[] = ".json";
constexpr char kCsv[] = ".csv";

TEST(Export, FirstFailedSaveEndsTheFileAndKeepsWhatWasSaved) {
  TempFolder tmp;
  write_table_file(tmp / "people.fp5", people_spec());
  // disk_full_at<kJson> fails only the naming of people.json; the hook is restored when `fail`
  // goes out of scope.
  const testing::ScopedHook fail(testing_hooks::before_export_rename, &disk_full_at<kJson>);
  const FileRejection rejection =
      rejected(recover_file(tmp / "people.fp5", tmp / "out", std::nullopt));
  const fs::path out = tmp / "out";
  FileRejection expected{Status::failed, FamilyCode::none, std::nullopt,
                         (out / "people.json").string() +
                             ": No space left on device (os error 28)"};
  // What reached the disk before the failure is reported where it is.
  expected.saved.tables = {TableReport{"Table (Pro 5.0)", {}, {}, out / "people.csv", 3, 3}};
  expected.saved.xlsx_path = out / "people.xlsx";
  EXPECT_EQ(rejection, expected);
  EXPECT_EQ(folder_names(out), (std::set<std::string>{"people.csv", "people.xlsx"}));
}

TEST(Export, NameTooLongForTheFileSystemFailsAtTheSchemaListing) {
  TempFolder tmp;
  // The stem fits with .fp5, .csv, .xlsx and .json, but "<stem>.SCHEMA.txt"
  // passes 255 bytes.
  const std::string stem(245, 's');
  write_table_file(tmp / (stem + ".fp5"), people_spec());
  const FileRejection rejection =
      rejected(recover_file(tmp / (stem + ".fp5"), tmp / "out", std::nullopt));
  EXPECT_EQ(rejection.status, Status::failed);
  EXPECT_EQ(rejection.message, (tmp / "out" / (stem + ".SCHEMA.txt")).string() +
                                   ": File name too long (os error 36)");
  EXPECT_EQ(folder_names(tmp / "out"),
            (std::set<std::string>{stem + ".csv", stem + ".xlsx", stem + ".json"}));
  EXPECT_EQ(rejection.saved.tables.at(0).csv_path, tmp / "out" / (stem + ".csv"));
  EXPECT_EQ(rejection.saved.xlsx_path, tmp / "out" / (stem + ".xlsx"));
  EXPECT_EQ(rejection.saved.json_path, tmp / "out" / (stem + ".json"));
  // The schema listing never got its name, so the saved exports report no schema path.
  EXPECT_FALSE(rejection.saved.schema_path);
}

// Several thousand records: every export passes the writers' chunk size
// several times, and the workbook's sheet header is patched after its start
// was written to the file.
fixture::TableFileSpec many_rows_spec() {
  fixture::TableFileSpec layout = people_spec();
  layout.records.clear();
  for (std::uint32_t r = 1; r <= 20000; ++r) {
    // Every third record carries a comma, a quoted word and a byte outside ASCII in field 2; the
    // other records carry a plain value.
    layout.records.push_back({r, {{1, "Name " + std::to_string(r)},
                                {2, r % 3 == 0 ? "Caf\x8E, \"Q\"" : "Street"},
                                {3, std::to_string(r % 97) + ".5"}}});
  }
  return layout;
}

TEST(Export, LargeExportsAreStreamedWithTheBytesOfTheWriters) {
  TempFolder tmp;
  write_table_file(tmp / "many.fp5", many_rows_spec());
  recovered(recover_file(tmp / "many.fp5", tmp / "out", std::nullopt));
  const DbTable table = fixture::expected_table(many_rows_spec());
  const std::string workbook = write_xlsx(refs(table)).value().value();
  // Guards the test's premise: a workbook below 3 MiB would no longer exercise the streaming as
  // described.
  ASSERT_GT(workbook.size(), 3u * 1024 * 1024);
  EXPECT_EQ(read_file(tmp / "out" / "many.csv"), render_table_csv(table));
  EXPECT_EQ(read_file(tmp / "out" / "many.xlsx"), workbook);
  EXPECT_EQ(read_file(tmp / "out" / "many.json"), render_tables_json(refs(table)));
  EXPECT_EQ(read_file(tmp / "out" / "many.SCHEMA.txt"), render_schema_txt(refs(table)));
}

// Exports under a file-size limit that the CSV file fits and the workbook
// does not, in a child process; exits 0 when the workbook failed with the
// path it was to have, that file is gone and the CSV file stayed.
[[noreturn]] void export_past_file_size_limit(const fs::path& tmp, rlim_t limit_bytes,
                                              unsigned threads) {
  const testing::ScopedHook hook(testing_hooks::export_threads, threads);
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
  // process, so the save can report it.
  std::signal(SIGXFSZ, SIG_IGN);
  // Both the soft and the hard limit equal the CSV size, so the CSV file fits exactly and any
  // larger file is cut short.
  const rlimit limit{limit_bytes, limit_bytes};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  const FileOutcome outcome = recover_file(tmp / "many.fp5", tmp / "out", std::nullopt);
  const auto* rejection = std::get_if<FileRejection>(&outcome);
  // Success needs the message to name the workbook path and the export folder to hold only the CSV
  // file, so no partial workbook or JSON file may remain.
  const bool ok = rejection != nullptr &&
                  rejection->message == (tmp / "out" / "many.xlsx").string() +
                                            ": File too large (os error 27)" &&
                  folder_names(tmp / "out") == std::set<std::string>{"many.csv"};
  // _Exit hands the result to EXPECT_EXIT as the exit code, without running destructors or exit
  // handlers in the child.
  std::_Exit(ok ? 0 : 1);
}

TEST(ExportDeathTest, WorkbookCutShortByFileSizeLimitFailsAndLeavesNoPartial) {
  TempFolder tmp;
  write_table_file(tmp / "many.fp5", many_rows_spec());
  const DbTable table = fixture::expected_table(many_rows_spec());
  const std::size_t csv_size = render_table_csv(table).size();
  // The workbook must be more than twice the CSV size, so it cannot fit under the limit.
  ASSERT_LT(2 * csv_size, write_xlsx(refs(table)).value().value().size());
  // Made in order, or side by side with the JSON export cut short as well.
  for (const unsigned threads : {1u, 4u}) {
    // The export folder is removed between runs so each run starts from nothing.
    fs::remove_all(tmp / "out");
    EXPECT_EXIT(export_past_file_size_limit(tmp.path(), csv_size, threads),
                ::testing::ExitedWithCode(0), "")
        << threads << " threads";
  }
}

// ---- Made side by side or one after another.

// Every entry of a folder with its bytes ("<folder>" for a folder).
std::map<std::string, std::string> entries_of(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // Folders are marked "<folder>" instead of being read, so a directory left under a hidden name
    // also counts in the comparison.
    entries[entry.path().filename().string()] =
        entry.is_directory() ? "<folder>" : read_file(entry.path());
  }
  return entries;
}

struct OrderCase {
  const char* label;
  fixture::TableFileSpec (*make_layout)();
  void (*prepare)(const fs::path& out);
  // The defaults keep the real ZIP limit and add no naming failure.
  std::uint64_t zip_limit = kZipMaxSizeOrOffset;
  std::error_code (*naming)(const fs::path& final_path) = nullptr;  // a failure of the naming
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.label; }

class SideBySideOrInOrder : public ::testing::TestWithParam<OrderCase> {};

// The outcome (paths, notes, the failure and what it kept) and the files
// left in the export folder, byte for byte, do not depend on whether the
// exports were made side by side: a failure leaves what the order leaves.
TEST_P(SideBySideOrInOrder, SameOutcomeAndSameFiles) {
  const OrderCase& c = GetParam();
  // Both hooks hold for all three runs and are restored when the test ends.
  const testing::ScopedHook limit(testing_hooks::workbook_zip_limit, c.zip_limit);
  const testing::ScopedHook naming(testing_hooks::before_export_rename, c.naming);
  TempFolder tmp;
  write_table_file(tmp / "t.fp5", c.make_layout());
  std::vector<std::pair<FileOutcome, std::map<std::string, std::string>>> runs;
  // With 1 thread the exports are made one after another, and with 2 and 4 side by side; each run
  // starts from a fresh export folder prepared the same way.
  for (const unsigned threads : {1u, 2u, 4u}) {
    const testing::ScopedHook hook(testing_hooks::export_threads, threads);
    fs::remove_all(tmp / "out");
    fs::create_directory(tmp / "out");
    if (c.prepare) c.prepare(tmp / "out");
    FileOutcome outcome = recover_file(tmp / "t.fp5", tmp / "out", std::nullopt);
    runs.emplace_back(std::move(outcome), entries_of(tmp / "out"));
  }
  // The outcome and folder contents of the 2- and 4-thread runs must equal those of the 1-thread
  // run.
  EXPECT_TRUE(runs[1] == runs[0]);
  EXPECT_TRUE(runs[2] == runs[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SideBySideOrInOrder,
    ::testing::Values(
        OrderCase{"large_exports", &many_rows_spec, nullptr},
        OrderCase{"taken_names", &people_spec,
                  [](const fs::path& out) {
                    // t.csv and t.SCHEMA.txt are taken, and a stale file sits under a hidden "t
                    // (2).csv" name; every thread count must give the same numbered names and
                    // leave the stale file as it was.
                    write_file(out / "t.csv", "theirs");
                    write_file(out / "t.SCHEMA.txt", "theirs");
                    write_file(out / ".t (2).csv.partial", "stale");
                  }},
        OrderCase{"json_fails_stale_temporaries_stay", &many_rows_spec,
                  [](const fs::path& out) {
                    // A folder occupies the JSON export's hidden name and a stale schema partial
                    // exists; the JSON naming fails, and both must stay as they were.
                    fs::create_directory(out / ".t.json.partial");
                    write_file(out / ".t.SCHEMA.txt.partial", "stale of an export never reached");
                  },
                  kZipMaxSizeOrOffset, &disk_full_at<kJson>},
        OrderCase{"csv_fails_nothing_else_touched", &people_spec,
                  [](const fs::path& out) {
                    // The CSV naming fails first, so the stale workbook and JSON partials must be
                    // left untouched.
                    write_file(out / ".t.xlsx.partial", "stale");
                    write_file(out / ".t.json.partial", "stale");
                  },
                  kZipMaxSizeOrOffset, &disk_full_at<kCsv>},
        OrderCase{"workbook_past_the_zip_limit", &many_rows_spec,
                  [](const fs::path& out) { write_file(out / ".t.xlsx.partial", "stale"); },
                  1'000'000}),
    [](const auto& tc) { return std::string(tc.param.label); });

// ---- Limits of a format, and of the disk.

// `fields` text fields named F1, F2 ... and `records` records holding one
// value each, in field 1.
fixture::TableFileSpec shaped_spec(std::uint32_t fields, std::uint32_t records) {
  // All fields get kind 1 and ids from 1; only field 1 holds a value, "v", in each record.
  fixture::TableFileSpec layout;
  for (std::uint32_t i = 1; i <= fields; ++i) layout.fields.push_back({i, "F" + std::to_string(i), 1});
  for (std::uint32_t r = 1; r <= records; ++r) layout.records.push_back({r, {{1, "v"}}});
  return layout;
}

struct WorkbookLimitCase {
  const char* label;
  fixture::TableFileSpec (*make_layout)();
  std::uint64_t zip_limit;
  std::string reason;
};

void PrintTo(const WorkbookLimitCase& c, std::ostream* os) { *os << c.label; }

class WorkbookLimits : public ::testing::TestWithParam<WorkbookLimitCase> {};

// The workbook alone is left out, with a note saying why; the file is still
// recovered and every other export is written whole.
TEST_P(WorkbookLimits, CostOnlyTheWorkbook) {
  const WorkbookLimitCase& c = GetParam();
  // The ZIP limit hook applies to this case only; the default is the real limit.
  const testing::ScopedHook limit(testing_hooks::workbook_zip_limit, c.zip_limit);
  TempFolder tmp;
  const fixture::TableFileSpec layout = c.make_layout();
  write_table_file(tmp / "t.fp5", layout);
  const FileOutcome outcome = recover_file(tmp / "t.fp5", tmp / "out", std::nullopt);
  const RecoveredFile& file = recovered(outcome);

  const fs::path out = tmp / "out";
  EXPECT_FALSE(file.xlsx_path);
  EXPECT_EQ(file.json_path, out / "t.json");
  EXPECT_EQ(file.schema_path, out / "t.SCHEMA.txt");
  EXPECT_EQ(folder_names(out), (std::set<std::string>{"t.csv", "t.json", "t.SCHEMA.txt"}));
  const DbTable table = fixture::expected_table(layout);
  EXPECT_EQ(read_file(out / "t.csv"), render_table_csv(table));
  EXPECT_EQ(read_file(out / "t.json"), render_tables_json(refs(table)));
  ASSERT_GE(file.integrity_notes.size(), 2u);
  // The workbook note comes last, right after the export note, as export_notes appends it.
  EXPECT_EQ(file.integrity_notes[file.integrity_notes.size() - 2], kExportNote);
  EXPECT_EQ(file.integrity_notes.back(), "No Excel workbook (.xlsx) was written: " + c.reason +
                                             ". The CSV and JSON files hold every record.");
  EXPECT_EQ(file.limitations, (Texts{kScope, kTextOnly}));
}

// The first case is refused for its 16,385 columns, one past the last; the second is refused by
// the 1,000,000-byte ZIP limit set through the hook while the 20,000-row workbook is written.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkbookLimits,
    ::testing::Values(
        WorkbookLimitCase{"past_column_xfd", [] { return shaped_spec(16'385, 2); },
                          kZipMaxSizeOrOffset,
                          "the table \"Table\" has 16385 fields, more than the 16,384 columns "
                          "(A to XFD) of a worksheet"},
        WorkbookLimitCase{"past_the_zip_limit", [] { return many_rows_spec(); }, 1'000'000,
                          "the workbook is too large for a ZIP archive (4 GiB limit)"}),
    [](const auto& tc) { return std::string(tc.param.label); });

// Exactly 16,384 fields still gives a workbook, and the export note stays last since no workbook
// note is added.
TEST(WorkbookLimits, TheLastColumnStillMakesAWorkbook) {
  TempFolder tmp;
  write_table_file(tmp / "t.fp5", shaped_spec(16'384, 2));
  const FileOutcome outcome = recover_file(tmp / "t.fp5", tmp / "out", std::nullopt);
  EXPECT_EQ(recovered(outcome).xlsx_path, tmp / "out" / "t.xlsx");
  EXPECT_EQ(recovered(outcome).integrity_notes.back(), kExportNote);
}

// Stands for a disk with 1,000,000 bytes free, whatever the path.
std::optional<std::uint64_t> a_megabyte_free(const fs::path&) { return 1'000'000; }

// 1,500 fields by 1,000 records of one value: a file of some kilobytes whose
// CSV file cannot take fewer than 1,001 rows of 1,499 commas and CR LF.
TEST(DiskRoom, ExportThatCannotFitFailsAtOnceWithBothFigures) {
  const testing::ScopedHook room(testing_hooks::export_free_space, &a_megabyte_free);
  TempFolder tmp;
  write_table_file(tmp / "wide.fp5", shaped_spec(1'500, 1'000));
  ASSERT_LT(fs::file_size(tmp / "wide.fp5"), 1'000'000u);
  const FileRejection rejection =
      rejected(recover_file(tmp / "wide.fp5", tmp / "out", std::nullopt));
  EXPECT_EQ(rejection.status, Status::failed);
  // 1,001 rows × (1,499 commas + 2 bytes of CR LF) = 1,502,501 bytes, above the 1,000,000 free, so
  // the CSV job is refused before any byte is written.
  EXPECT_EQ(rejection.message, (tmp / "out" / "wide.csv").string() +
                                   ": not saved: this export needs at least 1502501 bytes, but "
                                   "only 1000000 bytes are free on the disk that holds " +
                                   (tmp / "out").string() + ".");
  // Not even a hidden partial file is left behind.
  EXPECT_TRUE(fs::is_empty(tmp / "out"));
}

}  // namespace
}  // namespace quillory
