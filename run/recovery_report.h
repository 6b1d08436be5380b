#pragma once
// The values of one recovery report.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/family.h"
#include "run/table_report.h"

namespace quillory {

enum class FileStatus : std::uint8_t { recovered = 0, failed = 1, unsupported = 2, protected_ = 3 };

// The word the report writes for a status.
std::string_view file_status_word(FileStatus status);

inline constexpr std::string_view kToolName = "Quillory";
inline constexpr std::string_view kToolVersion = "0.2.6";

struct FileReport {
  std::filesystem::path source_path;
  std::vector<TableReport> tables;
  std::vector<std::string> integrity_notes;
  std::vector<std::string> limitations;
  std::optional<std::string> creator;
  std::optional<std::string> error;
  std::optional<std::filesystem::path> xlsx_path;
  std::optional<std::filesystem::path> json_path;
  std::optional<std::filesystem::path> schema_path;
  std::optional<std::string_view> family;  // one of the two family texts
  bool source_modified = false;
  FileStatus status = FileStatus::failed;

  friend bool operator==(const FileReport&, const FileReport&) = default;
};

struct RecoveryReport {
  std::filesystem::path input;
  std::filesystem::path export_dir;
  std::vector<FileReport> files;
  std::string_view tool = kToolName;
  std::string_view version = kToolVersion;
  std::uint64_t generated_unix_seconds = 0;
  bool preview = false;
};

}  // namespace quillory
