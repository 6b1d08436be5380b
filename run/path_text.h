#pragma once
// Paths and other byte texts turned into valid UTF-8 for people and reports.

#include <filesystem>
#include <string>
#include <string_view>

namespace quillory {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `text` with each maximal ill-formed subsequence replaced by one U+FFFD;
// well-formed parts are copied unchanged.
std::string lossy_utf8(std::string_view text);

// A path as a person should see it: its bytes as UTF-8, each invalid
// sequence shown as U+FFFD, no quotation marks added.
std::string path_display_text(const std::filesystem::path& path);

}  // namespace quillory
