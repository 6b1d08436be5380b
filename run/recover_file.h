#pragma once
// One source file of a run: read, classify, then preview or export it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "run/family.h"
#include "run/table_report.h"

namespace quillory {

// A file that was read.
struct RecoveredFile {
  std::vector<TableReport> tables;
  std::vector<std::string> integrity_notes;
  std::vector<std::string> limitations;
  std::optional<std::string> creator;
  std::optional<std::filesystem::path> xlsx_path;
  std::optional<std::filesystem::path> json_path;
  std::optional<std::filesystem::path> schema_path;
  FamilyCode family = FamilyCode::older;

  friend bool operator==(const RecoveredFile&, const RecoveredFile&) = default;
};

// The exports of a file that reached the disk before one of its saves
// failed: they stay there, and the report says where.
struct SavedExports {
  std::vector<TableReport> tables;  // one per saved CSV file
  std::optional<std::filesystem::path> xlsx_path;
  std::optional<std::filesystem::path> json_path;
  std::optional<std::filesystem::path> schema_path;

  bool any() const { return !tables.empty() || xlsx_path || json_path || schema_path; }
  friend bool operator==(const SavedExports&, const SavedExports&) = default;
};

// A file that was not recovered, and why.
struct FileRejection {
  enum class Status : std::uint8_t { protected_ = 0, unsupported = 1, failed = 2 };
  Status status = Status::failed;
  FamilyCode family = FamilyCode::none;
  std::optional<std::string> creator;
  std::string message;
  SavedExports saved = {};  // only for a failed save

  friend bool operator==(const FileRejection&, const FileRejection&) = default;
};

using FileOutcome = std::variant<RecoveredFile, FileRejection>;

// At most this many bytes of a source file are read.
inline constexpr std::size_t kMaxSourceBytes = 268'435'456;

// With `preview_rows` nothing is written; without it every table is saved
// as CSV, and the workbook, JSON export and schema listing follow. A limit
// of the workbook's format costs only the workbook, with a note saying why.
FileOutcome recover_file(const std::filesystem::path& source,
                         const std::filesystem::path& export_dir,
                         std::optional<std::uint64_t> preview_rows);

}  // namespace quillory
