/*
 * Refuses a path that is missing or lies in the working folder, and otherwise hands it, unchanged,
 * to the folder opener as its only argument. reveal_in_folder resolves the working folder and
 * passes it to reveal_folder. That function checks that the path exists, then compares canonical
 * forms, and only then starts anything.
 */
#include "shell/reveal.h"

#include "shell/app_paths.h"

namespace quillory::shell {

std::expected<void, std::string> reveal_in_folder(const std::string& path,
                                                  const AppDataResolver& app_data,
                                                  ProcessStarter& processes) {
  const auto working = app_data.resolve("preview-staging");
  if (!working) return std::unexpected(app_folder_failure(working.error()));
  return reveal_folder(*working, path, processes);
}

std::expected<void, std::string> reveal_folder(const std::filesystem::path& working_folder,
                                               const std::string& path,
                                               ProcessStarter& processes) {
  const std::filesystem::path target(path);
  std::error_code error;
  // status follows links, so a dangling link or an empty path counts as gone.
  const auto status = std::filesystem::status(target, error);
  if (error || !std::filesystem::exists(status)) {
    return std::unexpected(std::string("That folder no longer exists."));
  }
  // Before any run the working folder may not exist; its resolved path is
  // then compared as it is.
  const std::filesystem::path shown = canonical_path(target).value_or(target);
  const std::filesystem::path working =
      canonical_path(working_folder).value_or(working_folder);
  if (lies_inside(shown, working)) {
    return std::unexpected(std::string(
        "That's an internal preview area, not an export folder \u2014 there's nothing to open "
        "there."));
  }
  // The opener gets the text as sent; the canonical form is used only for the check above.
  if (auto started = processes.start_detached(kFolderOpener, path); !started) {
    return std::unexpected("Could not open the folder: " + started.error());
  }
  return {};
}

}  // namespace quillory::shell
