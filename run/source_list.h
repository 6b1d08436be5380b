#pragma once
// Which source files a run reads.

#include <expected>
#include <filesystem>
#include <vector>

#include "run/run_error.h"

namespace quillory {

// A file input is its own list, whatever its extension; a folder gives its
// top-level files (links followed) with a FileMaker extension, in path order.
std::expected<std::vector<std::filesystem::path>, RunError> list_sources(
    const std::filesystem::path& input);

}  // namespace quillory
