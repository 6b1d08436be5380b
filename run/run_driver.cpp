/*
 * Carries out one recovery run in a fixed order. It lists the sources and refuses a report path
 * that is one of them, then creates the export folder and recovers each source between two
 * snapshots. It then refuses a report path that names a saved export, creates the report's folder,
 * replaces the report and counts outcomes. A clash with a source therefore leaves nothing written,
 * and a clash with an export leaves the exports but no report.
 */
#include "run/run_driver.h"

#include <utility>
#include <vector>

#include "run/export_saving.h"
#include "run/file_report.h"
#include "run/fs_platform.h"
#include "run/recover_file.h"
#include "run/report_guard.h"
#include "run/report_writer.h"
#include "run/source_list.h"
#include "run/source_snapshot.h"

namespace quillory {
namespace {

// An empty path names the current folder, which exists.
std::error_code create_folder_all(const std::filesystem::path& folder) {
  std::error_code error;
  // A report named without a folder, such as report.json, has an empty parent_path and lands here,
  // leaving error clear.
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  return error;
}

bool saved_anything(const FileReport& file) {
  for (const TableReport& table : file.tables) {
    if (table.csv_path) return true;
  }
  return file.xlsx_path || file.json_path || file.schema_path;
}

RunSummary count(const std::vector<FileReport>& files) {
  RunSummary summary;
  summary.total = files.size();
  for (const FileReport& file : files) {
    switch (file.status) {
      case FileStatus::recovered: ++summary.recovered; break;
      case FileStatus::failed:
        ++summary.failed;
        // Only failed files are checked, so partly_saved is a subset of failed.
        if (saved_anything(file)) ++summary.partly_saved;
        break;
      case FileStatus::unsupported: ++summary.unsupported; break;
      case FileStatus::protected_: ++summary.protected_; break;
    }
  }
  return summary;
}

}  // namespace

std::uint64_t report_seconds(std::chrono::system_clock::time_point now) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // duration_cast truncates toward zero, so 1999 ms gives 1, and any time before the epoch gives 0
  // instead of a wrapped unsigned value.
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

std::expected<RunSummary, RunError> run_recovery(const RunRequest& request) {
  auto sources = list_sources(request.input);
  if (!sources) return std::unexpected(std::move(sources.error()));
  if (auto refused = refuse_report_over_sources(request.report, request.input, *sources)) {
    return std::unexpected(std::move(*refused));
  }

  if (const auto error = create_folder_all(request.export_dir)) {
    return std::unexpected(RunError::io(request.export_dir, error));
  }

  RecoveryReport report;
  report.files.reserve(sources->size());
  for (std::filesystem::path& source : *sources) {
    // Snapshots taken around recover_file let the report say whether the source changed during its
    // own recovery.
    const auto before = platform::take_snapshot(source);
    FileOutcome outcome = recover_file(source, request.export_dir, request.preview_rows);
    const auto after = platform::take_snapshot(source);
    report.files.push_back(
        file_report_from(std::move(source), std::move(outcome), source_changed(before, after)));
  }
  // Every path has been moved into its report, so the emptied list's storage is asked back before
  // the report is rendered.
  sources->clear();
  sources->shrink_to_fit();

  report.generated_unix_seconds = report_seconds(std::chrono::system_clock::now());
  report.input = request.input;
  report.export_dir = request.export_dir;
  report.preview = request.preview_rows.has_value();

  // Checked only now, because an export's final name, such as people (2).csv, is known only after
  // saving.
  if (auto refused = refuse_report_over_exports(request.report, report.files)) {
    return std::unexpected(std::move(*refused));
  }
  const std::filesystem::path report_folder = request.report.parent_path();
  if (const auto error = create_folder_all(report_folder)) {
    return std::unexpected(RunError::io(report_folder, error));
  }
  // Counting waits until the report is in place; a failed write ends the run with an error even
  // though exports were saved.
  if (auto failed = replace_file_whole(request.report, render_recovery_report(report))) {
    return std::unexpected(std::move(*failed));
  }
  return count(report.files);
}

}  // namespace quillory
