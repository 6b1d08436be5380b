#pragma once
// A whole regular file read as UTF-8 text.

#include <expected>
#include <filesystem>
#include <string>

namespace quillory::shell {

// Said of anything but a regular file or a folder (a pipe, a device, a
// socket), none of which is opened.
inline constexpr const char* kNotARegularFile = "it is not a regular file.";

// The file's text, in one buffer the size of the file, or the system error
// text; "stream did not contain valid UTF-8" when any part of it is not
// UTF-8, kNotARegularFile for what is neither a file nor a folder.
std::expected<std::string, std::string> read_utf8_file(const std::filesystem::path& path);

}  // namespace quillory::shell
