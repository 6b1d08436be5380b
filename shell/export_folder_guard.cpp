#include "shell/export_folder_guard.h"

#include <filesystem>

#include "run/path_text.h"
#include "shell/isolated_name.h"

namespace quillory::shell {

std::string export_folder_refusal(std::string_view entry_name) {
  std::string text = "That folder already has something in it (for example \u201c";
  // Set apart, so that a name written right to left, or with direction
  // marks, leaves the rest of the sentence in its order.
  text += isolated_name(entry_name);
  // Saving never replaces a file: a taken name gets a number instead.
  text +=
      "\u201d). Saving here keeps every file already in it: an export whose name is taken is "
      "saved under a numbered name, like \u201cname (2).csv\u201d. Nothing has been changed. "
      "Choose an empty folder \u2014 a brand-new one is perfect \u2014 or confirm you're happy "
      "to save into this one.";
  return text;
}

std::expected<void, std::string> refuse_first_entry(FolderEntries& entries) {
  while (const auto entry = entries.next()) {
    // One unreadable entry says nothing about the ones after it.
    if (!*entry) continue;
    const std::string name = path_display_text(**entry);
    if (!name.starts_with('.')) return std::unexpected(export_folder_refusal(name));
  }
  return {};
}

std::expected<void, std::string> export_folder_guard(bool is_export, bool overwrite_confirmed,
                                                     const std::optional<std::string>& export_dir) {
  if (overwrite_confirmed || !is_export || !export_dir) return {};
  // A folder that cannot be listed holds nothing that could be written over
  // yet; creating it comes later.
  const auto entries = list_folder(std::filesystem::path(*export_dir));
  if (!entries) return {};
  return refuse_first_entry(**entries);
}

}  // namespace quillory::shell
