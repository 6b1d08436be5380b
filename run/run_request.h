#pragma once
// What one run is asked to do, and the counts of a run that wrote its report.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace quillory {

struct RunRequest {
  std::optional<std::uint64_t> preview_rows;  // present: a preview run
  std::filesystem::path input;                // a file, or a folder of files
  std::filesystem::path report;
  std::filesystem::path export_dir;           // created in preview runs too

  friend bool operator==(const RunRequest&, const RunRequest&) = default;
};

struct RunSummary {
  std::uint64_t total = 0;
  std::uint64_t recovered = 0;
  std::uint64_t failed = 0;
  std::uint64_t unsupported = 0;
  std::uint64_t protected_ = 0;
  // Of the failed files, those whose exports were saved in part before a
  // save failed: what they saved is on disk.
  std::uint64_t partly_saved = 0;

  friend bool operator==(const RunSummary&, const RunSummary&) = default;
};

}  // namespace quillory
