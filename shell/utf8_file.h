#pragma once
// A whole file read as UTF-8 text.

#include <expected>
#include <filesystem>
#include <string>

namespace quillory::shell {

// The file's text, or the system error text; "stream did not contain valid
// UTF-8" when any part of it is not UTF-8.
std::expected<std::string, std::string> read_utf8_file(const std::filesystem::path& path);

}  // namespace quillory::shell
