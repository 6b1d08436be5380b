#pragma once
// The reply of a run started from the window, and its JSON for the page.

#include <cstdint>
#include <optional>
#include <string>

#include "shell/integrity.h"

namespace quillory::shell {

struct RunResult {
  std::int32_t exitCode = 0;
  std::string reportJson;
  std::string stderrText;  // "stderr" in the JSON
  std::string stdoutText;  // "stdout" in the JSON
  std::string exportDir;  // a native path
  std::optional<IntegrityRecord> integrity;
  // Where an export's copy of its recovery report was saved; absent when
  // none was.
  std::optional<std::string> reportCopy = std::nullopt;

  friend bool operator==(const RunResult&, const RunResult&) = default;
};

// One compact JSON object, keys in the order of the fields; the record's
// `skipped` and the reply's `reportCopy` are written only when present, an
// absent record as null.
std::string run_result_json(const RunResult& result);

}  // namespace quillory::shell
