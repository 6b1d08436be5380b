#pragma once
// A source file's entry in the recovery report, from the outcome of its recovery.

#include <filesystem>

#include "run/recover_file.h"
#include "run/recovery_report.h"

namespace quillory {

FileReport file_report_from(std::filesystem::path source, FileOutcome outcome,
                            bool source_modified);

}  // namespace quillory
