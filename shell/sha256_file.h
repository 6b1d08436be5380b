#pragma once
// The SHA-256 digest of a file, streamed through one small buffer.

#include <filesystem>
#include <optional>
#include <string>

namespace quillory::shell {

// 64 lower-case hexadecimal digits, or nothing when the file cannot be
// opened or read to its end.
std::optional<std::string> sha256_file_hex(const std::filesystem::path& path);

}  // namespace quillory::shell
