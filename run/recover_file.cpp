#include "run/recover_file.h"

#include <utility>

#include "exports/csv.h"
#include "exports/json_export.h"
#include "exports/non_empty_tables.h"
#include "exports/schema_txt.h"
#include "exports/xlsx.h"
#include "reader/fp_reader.h"
#include "run/export_names.h"
#include "run/export_saving.h"
#include "run/fs_platform.h"
#include "run/path_text.h"
#include "run/report_texts.h"
#include "run/run_error.h"
#include "run/table_rows.h"

namespace quillory {
namespace {

FileRejection reject(FileRejection::Status status, FamilyCode family,
                     std::optional<std::string> creator, std::string message) {
  return FileRejection{status, family, std::move(creator), std::move(message)};
}

FileRejection failed(std::string message) {
  return reject(FileRejection::Status::failed, FamilyCode::none, std::nullopt,
                std::move(message));
}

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

Totals totals_of(const std::vector<DbTable>& tables) {
  Totals totals;
  totals.tables = tables.size();
  for (const DbTable& table : tables) {
    totals.fields += table.fields.size();
    totals.records += table.records.size();
  }
  return totals;
}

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
  for (const TableReport& table : file.tables) shown += table.sample_rows.size();
  file.limitations = {texts::preview_limitation(shown, totals.records),
                      std::string(texts::kCarryOverLimitation)};
  file.creator = parsed.creator;
  return file;
}

// Saves one export as `produce` streams it and records where it went; the
// error text of a failed save becomes the file's message.
std::optional<std::string> save(const std::filesystem::path& target, const ExportProducer& produce,
                                std::optional<std::filesystem::path>& saved_as) {
  auto saved = save_export_stream(target, produce);
  if (!saved) return run_error_text(saved.error());
  saved_as = std::move(*saved);
  return std::nullopt;
}

std::vector<std::string> export_notes(const ParsedFile& parsed) {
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
  return notes;
}

// Each export is streamed into its file through one reused buffer, so none
// of them is held whole in memory beside the tables.
FileOutcome export_all(const ParsedFile& parsed, const std::filesystem::path& export_dir,
                       const std::string& stem) {
  RecoveredFile file;
  const std::size_t table_count = parsed.tables.size();
  for (std::size_t i = 0; i < table_count; ++i) {
    const DbTable& table = parsed.tables[i];
    std::string name = stem;
    if (table_count != 1) {
      name += ".table";
      name += std::to_string(i + 1);
    }
    name += ".csv";
    TableReport report;
    report.name = table.name;
    report.field_count = table.fields.size();
    report.record_count = table.records.size();
    const auto csv = [&table](ByteSink& sink) -> std::optional<std::string> {
      stream_table_csv(table, sink);
      return std::nullopt;
    };
    if (auto error = save(join_export_path(export_dir, std::move(name)), csv, report.csv_path)) {
      return failed(std::move(*error));
    }
    file.tables.push_back(std::move(report));
  }

  const std::vector<const DbTable*> tables = non_empty_tables(std::span<const DbTable>(parsed.tables));
  if (!tables.empty()) {
    // A workbook the ZIP format cannot hold fails the file like a failed save.
    const auto workbook = [&tables](ByteSink& sink) -> std::optional<std::string> {
      auto streamed = stream_xlsx(tables, sink);
      if (!streamed) return std::move(streamed.error());
      return std::nullopt;
    };
    if (auto error = save(join_export_path(export_dir, stem + ".xlsx"), workbook, file.xlsx_path)) {
      return failed(std::move(*error));
    }
  }
  const auto json = [&tables](ByteSink& sink) -> std::optional<std::string> {
    stream_tables_json(tables, sink);
    return std::nullopt;
  };
  if (auto error = save(join_export_path(export_dir, stem + ".json"), json, file.json_path)) {
    return failed(std::move(*error));
  }
  const auto schema = [&tables](ByteSink& sink) -> std::optional<std::string> {
    sink.write(render_schema_txt(tables));
    return std::nullopt;
  };
  if (auto error =
          save(join_export_path(export_dir, stem + ".SCHEMA.txt"), schema, file.schema_path)) {
    return failed(std::move(*error));
  }
  file.integrity_notes = export_notes(parsed);
  file.limitations = {std::string(texts::kScopeLimitation), std::string(texts::kTextLimitation)};
  file.creator = parsed.creator;
  return file;
}

}  // namespace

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
