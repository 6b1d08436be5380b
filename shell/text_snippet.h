#pragma once
// The opening characters of a text file that the program's own runs wrote
// into the application-data folder.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "shell/app_data.h"

namespace quillory::shell {

// The canonical path of `path` when it lies inside `app_folder`.
std::expected<std::filesystem::path, std::string> snippet_path_guard(
    const std::string& path, const std::filesystem::path& app_folder);

// The first `max_chars` Unicode scalar values of the file; the whole file
// must be UTF-8.
std::expected<std::string, std::string> read_text_snippet(const std::string& path,
                                                          std::uint64_t max_chars,
                                                          const AppDataResolver& app_data);

}  // namespace quillory::shell
