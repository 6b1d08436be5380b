#pragma once
// Refuses to export into a folder that already holds something, unless the
// user agreed to write there.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quillory::shell {

// The refusal for a folder holding `entry_name`; the page recognises it by
// "already has something in it".
std::string export_folder_refusal(std::string_view entry_name);

// Passes without looking when confirmed, when this is no export or without a
// folder text, and when the folder cannot be listed; otherwise the first
// entry whose name does not begin with "." refuses the export.
std::expected<void, std::string> export_folder_guard(bool is_export, bool overwrite_confirmed,
                                                     const std::optional<std::string>& export_dir);

}  // namespace quillory::shell
