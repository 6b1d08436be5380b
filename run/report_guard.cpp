#include "run/report_guard.h"

#include <optional>
#include <string>
#include <string_view>

#include "run/fs_platform.h"
#include "run/path_text.h"

namespace quillory {
namespace {

// What writing the report replaces: the file at its path, if any. Its
// temporary file is private to the run and replaces nothing.
using ReportId = std::optional<platform::FileId>;

bool is_same_file(const ReportId& report, const std::filesystem::path& path) {
  return report && platform::file_id(path) == report;
}

RunError refusal(const std::filesystem::path& report, const std::filesystem::path& other,
                 std::string_view why) {
  std::string text = "The report cannot be written to ";
  text += path_display_text(report);
  text += ": that would replace ";
  text += path_display_text(other);
  text += why;
  return RunError::message(std::move(text));
}

}  // namespace

std::optional<RunError> refuse_report_over_sources(
    const std::filesystem::path& report, const std::filesystem::path& input,
    std::span<const std::filesystem::path> sources) {
  const ReportId id = platform::file_id(report);
  constexpr std::string_view kWhy =
      ", which this run reads. Choose another path for the report; nothing was read or written.";
  if (is_same_file(id, input)) return refusal(report, input, kWhy);
  for (const std::filesystem::path& source : sources) {
    if (is_same_file(id, source)) return refusal(report, source, kWhy);
  }
  return std::nullopt;
}

std::optional<RunError> refuse_report_over_exports(const std::filesystem::path& report,
                                                   std::span<const FileReport> files) {
  const ReportId id = platform::file_id(report);
  if (!id) return std::nullopt;
  constexpr std::string_view kWhy =
      ", which this run has just saved. Choose another path for the report; the exports stay as "
      "saved.";
  std::optional<RunError> found;
  const auto check = [&](const std::optional<std::filesystem::path>& saved) {
    if (!found && saved && is_same_file(id, *saved)) found = refusal(report, *saved, kWhy);
  };
  for (const FileReport& file : files) {
    for (const TableReport& table : file.tables) check(table.csv_path);
    check(file.xlsx_path);
    check(file.json_path);
    check(file.schema_path);
  }
  return found;
}

}  // namespace quillory
