#pragma once
// The report replaces what is at its path. These checks keep that from ever
// being a file the run reads or one it has just saved.

#include <filesystem>
#include <optional>
#include <span>

#include "run/recovery_report.h"
#include "run/run_error.h"

namespace quillory {

// Refuses a report path that is the same file as the input or one of the
// sources, links followed. Asked before anything is read or written.
std::optional<RunError> refuse_report_over_sources(const std::filesystem::path& report,
                                                   const std::filesystem::path& input,
                                                   std::span<const std::filesystem::path> sources);

// Refuses a report path that is the same file as an export this run saved,
// links followed.
std::optional<RunError> refuse_report_over_exports(const std::filesystem::path& report,
                                                   std::span<const FileReport> files);

}  // namespace quillory
