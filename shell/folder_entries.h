#pragma once
// A folder's entries read one at a time, where an entry that cannot be read
// is told apart from the end of the listing.

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

namespace quillory::shell {

class FolderEntries {
 public:
  virtual ~FolderEntries() = default;
  // The next entry's name, an error for an entry that cannot be read, or
  // nothing once the listing has ended. Never "." or "..".
  virtual std::optional<std::expected<std::filesystem::path, std::error_code>> next() = 0;
};

// The entries of `folder`; fails when it cannot be listed at all.
std::expected<std::unique_ptr<FolderEntries>, std::error_code> list_folder(
    const std::filesystem::path& folder);

}  // namespace quillory::shell
