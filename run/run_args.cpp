/*
 * Turns a command line into a RunRequest in two steps. parse_run_args scans the entries for four
 * options and keeps their raw values, and run_request_from accepts the result only when all three
 * paths are present.
 */
#include "run/run_args.h"

#include <limits>

namespace quillory {

std::optional<std::uint64_t> parse_row_count(std::string_view text) {
  // At most one plus sign is dropped; a second one is rejected by the digit check.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // The overflow test runs before multiplying. With value 1844674407370955161, digit 5 passes
    // because (kMax - 5) / 10 equals that value, giving kMax; digit 6 fails because (kMax - 6) /
    // 10 is one less.
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

RunArgs parse_run_args(std::span<const std::string> args) {
  RunArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& entry = args[i];
    const bool has_value = i + 1 < args.size();
    const std::string* value = has_value ? &args[i + 1] : nullptr;
    if (entry == "--input") {
      // An option in last position stores nothing, which erases any earlier value for it.
      parsed.input = value ? std::optional<std::string>(*value) : std::nullopt;
    } else if (entry == "--report") {
      parsed.report = value ? std::optional<std::string>(*value) : std::nullopt;
    } else if (entry == "--export-dir") {
      parsed.export_dir = value ? std::optional<std::string>(*value) : std::nullopt;
    } else if (entry == "--preview-rows") {
      parsed.preview_rows = value ? parse_row_count(*value) : std::nullopt;
    } else {
      continue;
    }
    ++i;  // the value is never read as an option itself
  }
  return parsed;
}

std::optional<RunRequest> run_request_from(const RunArgs& args) {
  if (!args.input || !args.report || !args.export_dir) return std::nullopt;
  RunRequest request;
  request.preview_rows = args.preview_rows;
  request.input = *args.input;
  request.report = *args.report;
  request.export_dir = *args.export_dir;
  return request;
}

}  // namespace quillory
