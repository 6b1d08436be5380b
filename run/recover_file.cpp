/*
 * Turns one source file into a report. Its path is checked by extension, at most kMaxSourceBytes
 * of it are read and parsed, and a parse rejection becomes a FileRejection with a status and a
 * message. A parsed file is then either previewed, which gives sample rows and notes and writes
 * nothing, or exported. For an export, export_all builds one save job per CSV table, then the
 * workbook, JSON and schema jobs, and hands them all to save_exports. Its callback gathers each
 * saved path, turns a workbook refusal into a note, and stops at the first other failure, keeping
 * what was saved so far.
 */
#include "run/recover_file.h"

#include <utility>

#include "exports/csv.h"
#include "exports/json_export.h"
#include "exports/non_empty_tables.h"
#include "exports/schema_txt.h"
#include "exports/xlsx.h"
#include "reader/fp_reader.h"
#include "run/export_batch.h"
#include "run/export_ceilings.h"
#include "run/export_floors.h"
#include "run/export_names.h"
#include "run/export_saving.h"
#include "run/fs_platform.h"
#include "run/path_text.h"
#include "run/report_texts.h"
#include "run/run_error.h"
#include "run/table_rows.h"
#include "run/workbook_grid.h"

namespace quillory::testing_hooks {
// Set only by tests, through run/testing/save_hooks.h: a small limit shows a
// workbook refused by its format without writing 4 GiB.
std::uint64_t workbook_zip_limit = kZipMaxSizeOrOffset;
}  // namespace quillory::testing_hooks

namespace quillory {
namespace {

// Packs the four parts of a rejection; `saved` stays empty, as it does for every rejection except
// a failed save.
FileRejection reject(FileRejection::Status status, FamilyCode family,
                     std::optional<std::string> creator, std::string message) {
  return FileRejection{status, family, std::move(creator), std::move(message)};
}

FileRejection failed(std::string message) {
  return reject(FileRejection::Status::failed, FamilyCode::none, std::nullopt,
                std::move(message));
}

// Too-short files and files without the signature fail with the shown path in the message, and the
// newer family is unsupported. Anything else is read as NothingReadable and marked protected;
// std::get throws bad_variant_access if it holds some other alternative.
FileRejection rejection_of(const ParseRejection& rejection, const std::string& shown_path) {
  if (std::holds_alternative<TooShort>(rejection)) {
    return failed(texts::too_short_message(shown_path));
  }
  if (std::holds_alternative<NoSignature>(rejection)) {
    return failed(texts::no_signature_message(shown_path));
  }
  if (const auto* newer = std::get_if<NewerFamily>(&rejection)) {
    return reject(FileRejection::Status::unsupported, FamilyCode::newer, newer->creator,
                  std::string(texts::kNewerFamilyMessage));
  }
  return reject(FileRejection::Status::protected_, FamilyCode::older,
                std::get<NothingReadable>(rejection).creator,
                std::string(texts::kNothingReadableMessage));
}

struct Totals {
  std::uint64_t tables = 0;
  std::uint64_t fields = 0;
  std::uint64_t records = 0;
};

// Sums fields and records over all tables; a table with no records still counts as one table.
Totals totals_of(const std::vector<DbTable>& tables) {
  Totals totals;
  totals.tables = tables.size();
  for (const DbTable& table : tables) {
    totals.fields += table.fields.size();
    totals.records += table.records.size();
  }
  return totals;
}

// The preview notes come in a fixed order of five, then the creator note and the size-mismatch
// note when they apply; the tests compare the whole list, so the order matters.
RecoveredFile preview(const ParsedFile& parsed, std::uint64_t rows) {
  const Totals totals = totals_of(parsed.tables);
  RecoveredFile file;
  file.tables = preview_table_reports(parsed.tables, rows);
  file.integrity_notes = {
      texts::family_note(kOlderFamilyText),
      texts::preview_count_note(totals.tables, totals.fields, totals.records),
      std::string(texts::kCharacterSetNote),
      std::string(texts::kReadOnlyNote),
      std::string(texts::kLookOnlyNote),
  };
  if (parsed.creator) file.integrity_notes.push_back(texts::creator_note(*parsed.creator));
  if (parsed.size_mismatch) file.integrity_notes.emplace_back(texts::kPreviewSizeNote);
  std::uint64_t shown = 0;
  // The rows shown are counted from the reports, so a limit above the record count gives the true
  // figure: 5 requested of 3 records yields 3 of 3.
  for (const TableReport& table : file.tables) shown += table.sample_rows.size();
  file.limitations = {texts::preview_limitation(shown, totals.records),
                      std::string(texts::kCarryOverLimitation)};
  file.creator = parsed.creator;
  return file;
}

// Follows the preview's order with export wording, then adds one unknown-type note per table that
// has such fields, the export note, and the workbook note last when one was given.
std::vector<std::string> export_notes(const ParsedFile& parsed,
                                      std::optional<std::string> workbook_note) {
  const Totals totals = totals_of(parsed.tables);
  std::vector<std::string> notes = {
      texts::family_note(kOlderFamilyText),
      texts::export_count_note(totals.tables, totals.fields, totals.records),
      std::string(texts::kCharacterSetNote),
      std::string(texts::kReadOnlyNote),
  };
  if (parsed.creator) notes.push_back(texts::creator_note(*parsed.creator));
  if (parsed.size_mismatch) notes.emplace_back(texts::kExportSizeNote);
  for (const DbTable& table : parsed.tables) {
    const auto unknown = unknown_kind_field_names(table.fields);
    if (!unknown.empty()) notes.push_back(texts::unknown_type_note(unknown));
  }
  notes.emplace_back(texts::kExportNote);
  if (workbook_note) notes.push_back(std::move(*workbook_note));
  return notes;
}

// A failed save ends the file; what was saved before it stays on disk and
// in the report.
FileRejection failed_save(std::string message, RecoveredFile&& so_far) {
  FileRejection rejection = failed(std::move(message));
  rejection.saved = SavedExports{std::move(so_far.tables), std::move(so_far.xlsx_path),
                                 std::move(so_far.json_path), std::move(so_far.schema_path)};
  return rejection;
}

// For stem "people" and one table the name is people.csv; with three tables the second is
// people.table2.csv, since `i` counts from 0.
std::string csv_name(const std::string& stem, std::size_t i, std::size_t table_count) {
  std::string name = stem;
  if (table_count != 1) {
    name += ".table";
    name += std::to_string(i + 1);
  }
  name += ".csv";
  return name;
}

// Every table is saved as CSV, then the workbook (unless a limit of its
// format stands in the way, which gives a note instead of a failure), the
// JSON export and the schema listing, in that order. Each export is
// streamed into its file through one reused buffer, so none of them is held
// whole in memory beside the tables.
FileOutcome export_all(const ParsedFile& parsed, const std::filesystem::path& export_dir,
                       const std::string& stem) {
  const std::size_t table_count = parsed.tables.size();
  // CSV jobs cover every entry of parsed.tables, while the workbook, JSON and schema jobs are
  // given `tables`, the list non_empty_tables returns.
  const std::vector<const DbTable*> tables = non_empty_tables(std::span<const DbTable>(parsed.tables));

  std::vector<ExportJob> jobs;
  jobs.reserve(table_count + 3);
  for (std::size_t i = 0; i < table_count; ++i) {
    const DbTable& table = parsed.tables[i];
    jobs.push_back({join_export_path(export_dir, csv_name(stem, i, table_count)),
                    [&table](ByteSink& sink) -> std::optional<std::string> {
                      stream_table_csv(table, sink);
                      return std::nullopt;
                    },
                    csv_size_floor(table), csv_size_ceiling(table)});
  }
  std::optional<std::string> workbook_note;
  // Written by the workbook's producer, read once its save is over.
  std::optional<std::string> workbook_refusal;
  // Stays empty when no workbook job is made, and comparing a job index with an empty optional is
  // always false.
  std::optional<std::size_t> workbook_job;
  if (!tables.empty()) {
    // A grid problem found before writing skips the workbook job and gives the note at once.
    if (auto problem = workbook_grid_problem(tables)) {
      workbook_note = texts::workbook_not_written_note(*problem);
    } else {
      workbook_job = jobs.size();
      jobs.push_back({join_export_path(export_dir, stem + ".xlsx"),
                      [&tables, &workbook_refusal](ByteSink& sink) -> std::optional<std::string> {
                        auto streamed =
                            stream_xlsx(tables, sink, testing_hooks::workbook_zip_limit);
                        // The refusal is both kept and returned, so the callback can tell the
                        // workbook format's refusal apart from a failure of the disk.
                        if (!streamed) workbook_refusal = streamed.error();
                        return workbook_refusal;
                      },
                      xlsx_size_floor(tables), xlsx_size_ceiling(tables)});
    }
  }
  // The JSON and schema job indices are recorded so the callback can tell their results apart.
  const std::size_t json_job = jobs.size();
  jobs.push_back({join_export_path(export_dir, stem + ".json"),
                  [&tables](ByteSink& sink) -> std::optional<std::string> {
                    stream_tables_json(tables, sink);
                    return std::nullopt;
                  },
                  json_size_floor(tables), json_size_ceiling(tables)});
  const std::size_t schema_job = jobs.size();
  jobs.push_back({join_export_path(export_dir, stem + ".SCHEMA.txt"),
                  [&tables](ByteSink& sink) -> std::optional<std::string> {
                    sink.write(render_schema_txt(tables));
                    return std::nullopt;
                  },
                  0, schema_size_ceiling(tables)});

  RecoveredFile file;
  std::optional<std::string> failure;
  // A failed outcome other than a workbook refusal stores its text in `failure` and returns false;
  // each successful outcome fills `file` according to its job index.
  save_exports(jobs, [&](std::size_t job, SaveOutcome outcome) {
    if (!outcome) {
      if (job == workbook_job && workbook_refusal) {
        workbook_note = texts::workbook_not_written_note(*workbook_refusal);
        return true;
      }
      failure = run_error_text(outcome.error());
      return false;
    }
    // CSV jobs were pushed first, so an index below table_count is a table's CSV file and indexes
    // parsed.tables directly.
    if (job < table_count) {
      const DbTable& table = parsed.tables[job];
      // An export report lists no columns or sample rows, only the saved CSV path and the field
      // and record counts.
      file.tables.push_back(TableReport{table.name, {}, {}, std::move(*outcome),
                                        table.fields.size(), table.records.size()});
    } else if (job == workbook_job) {
      file.xlsx_path = std::move(*outcome);
    } else if (job == json_job) {
      file.json_path = std::move(*outcome);
    } else if (job == schema_job) {
      file.schema_path = std::move(*outcome);
    }
    return true;
  });
  // Notes and limitations are built only for a complete export; on failure the saved paths go to
  // failed_save instead.
  if (failure) return failed_save(std::move(*failure), std::move(file));

  file.integrity_notes = export_notes(parsed, std::move(workbook_note));
  file.limitations = {std::string(texts::kScopeLimitation), std::string(texts::kTextLimitation)};
  file.creator = parsed.creator;
  return file;
}

}  // namespace

// Each step returns at its first problem. The extension is checked before any read, so a wrong
// extension is reported as unsupported even for a path that does not exist.
FileOutcome recover_file(const std::filesystem::path& source,
                         const std::filesystem::path& export_dir,
                         std::optional<std::uint64_t> preview_rows) {
  const std::string shown_path = path_display_text(source);
  if (!is_filemaker_extension(source)) {
    return reject(FileRejection::Status::unsupported, FamilyCode::none, std::nullopt,
                  texts::not_filemaker_message(shown_path));
  }
  auto bytes = platform::read_file_prefix(source, kMaxSourceBytes);
  if (!bytes) return failed(io_error_text(source, bytes.error()));

  ParseOutcome outcome = parse_fp_file(bytes->bytes());
  bytes->release();  // the tables own copies of everything they need
  if (const auto* rejection = std::get_if<ParseRejection>(&outcome)) {
    return rejection_of(*rejection, shown_path);
  }
  const ParsedFile& parsed = std::get<ParsedFile>(outcome);
  if (preview_rows) return preview(parsed, *preview_rows);
  return export_all(parsed, export_dir, export_stem(source));
}

}  // namespace quillory
