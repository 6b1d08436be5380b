#pragma once
// Refuses to export into a folder that already holds something, unless the
// user agreed to write there.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shell/folder_entries.h"

namespace quillory::shell {

// The refusal for a folder holding `entry_name`, the name isolated for
// bidirectional display (isolated_name.h); the page recognises it by its
// fixed opening, up to the quotation mark, at the very start of the text.
std::string export_folder_refusal(std::string_view entry_name);

// Passes without looking when confirmed, when this is no export or without a
// folder text, and when the folder cannot be listed; otherwise the first
// entry whose name does not begin with "." refuses the export.
// The walk over a folder that can be listed: entries that cannot be read and
// names beginning with "." are skipped, the first other entry refuses.
std::expected<void, std::string> refuse_first_entry(FolderEntries& entries);

std::expected<void, std::string> export_folder_guard(bool is_export, bool overwrite_confirmed,
                                                     const std::optional<std::string>& export_dir);

}  // namespace quillory::shell
