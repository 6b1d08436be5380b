#pragma once
// The end summaries of an export run that did not save every file.

#include <optional>
#include <string>

#include "run/run_request.h"

namespace quillory {

// Some but not all files were recovered, or some were saved in part.
std::optional<std::string> saved_summary(const RunRequest& request, const RunSummary& summary);

// No file was recovered and none saved in part (also when there was none
// to read).
std::optional<std::string> nothing_saved_summary(const RunRequest& request,
                                                 const RunSummary& summary);

}  // namespace quillory
