#pragma once
// The run argument list: four options, each taking the next entry as its
// value; everything else is skipped.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "run/run_request.h"

namespace quillory {

struct RunArgs {
  std::optional<std::string> input;
  std::optional<std::string> report;
  std::optional<std::string> export_dir;
  std::optional<std::uint64_t> preview_rows;

  friend bool operator==(const RunArgs&, const RunArgs&) = default;
};

RunArgs parse_run_args(std::span<const std::string> args);

// An optional "+" and one or more ASCII digits, at most 2^64 - 1; anything
// else is no count.
std::optional<std::uint64_t> parse_row_count(std::string_view text);

// The request, or nothing when the input, report or export folder is missing.
std::optional<RunRequest> run_request_from(const RunArgs& args);

}  // namespace quillory
