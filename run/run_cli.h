#pragma once
// The two faces of a run: the command line, and the same run inside the
// window process.

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "run/run_error.h"
#include "run/run_request.h"

namespace quillory {

inline constexpr std::string_view kSupportAddress = "support@tollerby.com";

inline constexpr std::string_view kUsageLine =
    "usage: quillory-gui --rescue-run --input <path> --report <path> --export-dir <path> "
    "[--preview-rows N]\n";

inline constexpr std::string_view kIncompleteRunText =
    "internal: the run was assembled without an input, report or export folder";

// What an unexpected failure of an in-process run answers with.
std::string apology_text();

// Exit codes of a run.
inline constexpr std::int32_t kExitSuccess = 0;
inline constexpr std::int32_t kExitRunError = 1;
inline constexpr std::int32_t kExitUsage = 2;
inline constexpr std::int32_t kExitNothingSaved = 3;
inline constexpr std::int32_t kExitPartlySaved = 4;
inline constexpr std::int32_t kExitUnexpected = 101;

struct RunOutput {
  std::int32_t exitCode = 0;
  std::string stdoutText;  // always empty
  std::string stderrText;  // no line break at its end; empty for code 0

  friend bool operator==(const RunOutput&, const RunOutput&) = default;
};

using RecoveryFunction = std::expected<RunSummary, RunError> (*)(const RunRequest&);

// Takes the whole command line, program name first; writes at most one
// message to `errors`. An unexpected failure of the run is not caught here.
std::int32_t run_cli(std::span<const std::string> args);
std::int32_t run_cli(std::span<const std::string> args, std::ostream& errors,
                     RecoveryFunction run);

// Takes a filled argument template; lets no failure of the run escape.
RunOutput run_in_process(std::span<const std::string> args);
RunOutput run_in_process(std::span<const std::string> args, RecoveryFunction run);

}  // namespace quillory
