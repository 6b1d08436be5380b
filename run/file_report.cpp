/*
 * Builds a source file's report entry from its recovery outcome. A recovered file hands over its
 * own tables, notes, limitations and export paths. A rejection instead gets fixed notes and
 * limitations chosen by its status from report_texts, with its message as the error. Both paths
 * move out of the outcome, which is taken by value. When the source changed during the read, notes
 * claiming the original was left untouched are then removed.
 */
#include "run/file_report.h"

#include <algorithm>

#include "run/report_texts.h"

namespace quillory {
namespace {

// Moves every field across and sets no error; a FamilyCode of none gives no family text.
void fill_recovered(FileReport& entry, RecoveredFile&& file) {
  entry.status = FileStatus::recovered;
  entry.family = family_text(file.family);
  entry.creator = std::move(file.creator);
  entry.tables = std::move(file.tables);
  entry.integrity_notes = std::move(file.integrity_notes);
  entry.limitations = std::move(file.limitations);
  entry.xlsx_path = std::move(file.xlsx_path);
  entry.json_path = std::move(file.json_path);
  entry.schema_path = std::move(file.schema_path);
}

void fill_rejected(FileReport& entry, FileRejection&& rejection) {
  switch (rejection.status) {
    case FileRejection::Status::protected_:
      entry.status = FileStatus::protected_;
      entry.family = family_text(rejection.family);
      entry.creator = std::move(rejection.creator);
      entry.integrity_notes = {std::string(texts::kOriginalUntouchedNote),
                               std::string(texts::kNoPasswordNote)};
      entry.limitations = {std::string(texts::kProtectedLimitation)};
      break;
    case FileRejection::Status::unsupported:
      entry.status = FileStatus::unsupported;
      entry.family = family_text(rejection.family);
      entry.creator = std::move(rejection.creator);
      entry.integrity_notes = {std::string(texts::kNoExportNote),
                               std::string(texts::kOriginalUntouchedNote)};
      // The message is copied here, not moved, because it is moved into entry.error after the
      // switch.
      entry.limitations = {rejection.message};
      break;
    // A failed rejection sets no family or creator, so both keep the entry's defaults.
    case FileRejection::Status::failed:
      entry.status = FileStatus::failed;
      entry.integrity_notes = {std::string(texts::kRejectedInputNote),
                               std::string(texts::kOpenedReadOnlyNote)};
      entry.limitations = {std::string(texts::kNoRecoveryLimitation)};
      // Exports saved before a save failed stay on disk: the entry says where.
      entry.tables = std::move(rejection.saved.tables);
      entry.xlsx_path = std::move(rejection.saved.xlsx_path);
      entry.json_path = std::move(rejection.saved.json_path);
      entry.schema_path = std::move(rejection.saved.schema_path);
      break;
  }
  entry.error = std::move(rejection.message);
}

}  // namespace

FileReport file_report_from(std::filesystem::path source, FileOutcome outcome,
                            bool source_modified) {
  FileReport entry;
  entry.source_path = std::move(source);
  entry.source_modified = source_modified;
  if (auto* file = std::get_if<RecoveredFile>(&outcome)) {
    fill_recovered(entry, std::move(*file));
  } else {
    fill_rejected(entry, std::get<FileRejection>(std::move(outcome)));
  }
  // A file that changed while it was read was not "left exactly as it was",
  // whoever changed it; every other note still holds.
  if (source_modified) {
    // Removes only exact matches of these two texts; the failed case's note on opening read-only
    // is a different constant and stays, as the tests expect.
    std::erase_if(entry.integrity_notes, [](const std::string& note) {
      return note == texts::kReadOnlyNote || note == texts::kOriginalUntouchedNote;
    });
  }
  return entry;
}

}  // namespace quillory
