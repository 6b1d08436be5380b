#pragma once
// Paths checked against the application-data folder: canonical forms and
// "lies inside" by whole components.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillory::shell {

// The path with every link resolved; the failure text is the system's.
std::expected<std::filesystem::path, std::string> canonical_path(const std::filesystem::path& path);

// True when `folder`'s components are a leading part of `path`'s (a path
// equal to the folder lies inside it). "/a/bc" does not lie inside "/a/b".
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

// "Could not resolve the app folder: {}"
std::string app_folder_failure(std::string_view reason);

}  // namespace quillory::shell
