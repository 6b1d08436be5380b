#pragma once
// The file an export or the report is written into before it gets its
// name: one that no other run, even one saving the same names into the same
// folder at the same moment, can reach, replace or remove.

#include <expected>
#include <filesystem>
#include <system_error>

#include "run/fs_platform.h"

namespace quillory {

// A new file in the folder of `final_path`: without a name where the file
// system keeps such files (so a run that is killed leaves nothing), else
// under a hidden name of this run's own, ".<name>.<random>.partial", made
// only where nothing was.
std::expected<platform::FreshFile, std::error_code> create_private_file(
    const std::filesystem::path& final_path);

// Whether files without a name can be made and given a name here (a test
// may say no, to stand for a file system that keeps none).
bool unnamed_files_usable();

// A hidden name beside `final_path` that no run has used yet.
std::filesystem::path spare_name(const std::filesystem::path& final_path);

}  // namespace quillory
