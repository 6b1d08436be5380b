#pragma once
// Saving one export file without overwriting anything and without ever
// leaving a half-written file under its final name.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "run/run_error.h"

namespace quillory {

// Writes `bytes` to `target`, or to the first free "<stem> (N).<ext>" beside
// it when `target` is taken, through a ".<name>.partial" file and a rename.
// Returns the path the bytes were saved under.
std::expected<std::filesystem::path, RunError> save_export_file(
    const std::filesystem::path& target, std::string_view bytes);

std::filesystem::path join_export_path(const std::filesystem::path& export_dir,
                                       std::string file_name);

}  // namespace quillory
