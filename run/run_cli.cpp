/*
 * Runs a recovery from the given arguments and turns its outcome into an exit code and a message.
 * Both entry points parse through run_request_from, answer an incomplete request with the usage
 * text, and pass the run's result through judge. run_cli writes the message to a stream, while
 * run_in_process returns it and turns any exception thrown by run into the apology.
 */
#include "run/run_cli.h"

#include <iostream>
#include <optional>

#include "run/run_args.h"
#include "run/run_driver.h"
#include "run/run_summaries.h"

namespace quillory {
namespace {

// The outcome of a run that returned, before it is shown one way or the other.
struct Verdict {
  std::int32_t code;
  std::string text;  // without "error: " and without a line break
  bool is_error;
};

// The order of checks matters: a failed run comes first, then a run that saved nothing, then one
// that saved only part. Only when neither summary returns text is the run a success.
Verdict judge(const RunRequest& request, const std::expected<RunSummary, RunError>& result) {
  if (!result) return {kExitRunError, run_error_text(result.error()), true};
  if (auto text = nothing_saved_summary(request, *result)) {
    return {kExitNothingSaved, std::move(*text), true};
  }
  if (auto text = saved_summary(request, *result)) {
    return {kExitPartlySaved, std::move(*text), false};
  }
  return {kExitSuccess, {}, false};
}

// "error: " is added only for is_error verdicts, so the text for a partly saved run is shown
// without it.
std::string shown(const Verdict& verdict) {
  return verdict.is_error ? "error: " + verdict.text : verdict.text;
}

}  // namespace

std::string apology_text() {
  std::string text =
      "That file defeated the recovery engine. Your original has not been touched. Please send "
      "it to ";
  text += kSupportAddress;
  text += " and we will look at it.";
  return text;
}

std::int32_t run_cli(std::span<const std::string> args) {
  return run_cli(args, std::cerr, run_recovery);
}

std::int32_t run_cli(std::span<const std::string> args, std::ostream& errors,
                     RecoveryFunction run) {
  const auto request = run_request_from(parse_run_args(args));
  if (!request) {
    errors << kUsageLine << std::flush;
    return kExitUsage;
  }
  const Verdict verdict = judge(*request, run(*request));
  // A successful run prints nothing.
  if (verdict.code != kExitSuccess) errors << shown(verdict) << '\n' << std::flush;
  return verdict.code;
}

RunOutput run_in_process(std::span<const std::string> args) {
  return run_in_process(args, run_recovery);
}

RunOutput run_in_process(std::span<const std::string> args, RecoveryFunction run) {
  const auto request = run_request_from(parse_run_args(args));
  if (!request) return {kExitUsage, {}, std::string(kIncompleteRunText)};
  // result is an optional so that it can be filled inside the try block and used after it.
  std::optional<std::expected<RunSummary, RunError>> result;
  try {
    result.emplace(run(*request));
  } catch (...) {
    // Whatever the failure carried stays here; the page gets the apology.
    return {kExitUnexpected, {}, apology_text()};
  }
  const Verdict verdict = judge(*request, *result);
  return {verdict.code, {}, shown(verdict)};
}

}  // namespace quillory
