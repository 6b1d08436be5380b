#pragma once
// One recovery run end to end: sources, exports, report, totals.

#include <chrono>
#include <cstdint>
#include <expected>

#include "run/run_error.h"
#include "run/run_request.h"

namespace quillory {

// Runs on the caller's thread and prints nothing. Problems with single
// source files become their report entries; only the input, the export
// folder and the report end a run with an error.
std::expected<RunSummary, RunError> run_recovery(const RunRequest& request);

// Whole seconds since 1970 at `now`; 0 for a clock set earlier.
std::uint64_t report_seconds(std::chrono::system_clock::time_point now);

}  // namespace quillory
