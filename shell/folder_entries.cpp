/*
 * Lists a folder through POSIX opendir and readdir, handing out one name per call and telling a
 * failed read apart from the end of the listing. list_folder opens the stream, and
 * DirectoryEntries takes ownership of it and closes it when destroyed.
 */
#include "shell/folder_entries.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>

namespace quillory::shell {
namespace {

class DirectoryEntries final : public FolderEntries {
 public:
  explicit DirectoryEntries(DIR* stream) : stream_(stream) {}
  DirectoryEntries(const DirectoryEntries&) = delete;
  DirectoryEntries& operator=(const DirectoryEntries&) = delete;
  ~DirectoryEntries() override { ::closedir(stream_); }

  std::optional<std::expected<std::filesystem::path, std::error_code>> next() override {
    while (!ended_) {
      // readdir returns null both at the end and on failure, so errno is cleared first and read
      // afterwards to tell the two apart.
      errno = 0;
      const dirent* entry = ::readdir(stream_);
      if (entry == nullptr) {
        const int error = errno;
        // A read that fails again right after a failure cannot get past the
        // entry: the listing ends there rather than trying for ever.
        ended_ = error == 0 || failed_last_;
        failed_last_ = error != 0;
        if (error != 0) return std::unexpected(std::error_code(error, std::system_category()));
        continue;
      }
      failed_last_ = false;
      // The folder's own entry and its parent's are dropped, so callers never see them.
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      return std::filesystem::path(entry->d_name);
    }
    return std::nullopt;
  }

 private:
  DIR* stream_;
  bool failed_last_ = false;
  bool ended_ = false;
};

}  // namespace

std::expected<std::unique_ptr<FolderEntries>, std::error_code> list_folder(
    const std::filesystem::path& folder) {
  DIR* stream = ::opendir(folder.c_str());
  // errno is read straight after the failed opendir, before anything else can change it.
  if (stream == nullptr) return std::unexpected(std::error_code(errno, std::system_category()));
  return std::make_unique<DirectoryEntries>(stream);
}

}  // namespace quillory::shell
