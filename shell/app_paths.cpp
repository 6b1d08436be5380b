/*
 * Resolves paths to canonical form with the system's failure text, tests containment component by
 * component, and builds the app-folder failure message.
 */
#include "shell/app_paths.h"

#include "run/fs_platform.h"

namespace quillory::shell {

std::expected<std::filesystem::path, std::string> canonical_path(
    const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::canonical(path, error);
  if (error) return std::unexpected(platform::system_error_text(error));
  return canonical;
}

bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto at = path.begin();
  // Walks both paths together; a path that runs out before the folder does, such as "/a" against
  // "/a/b", is outside.
  for (const auto& component : folder) {
    if (at == path.end() || *at != component) return false;
    ++at;
  }
  return true;
}

std::string app_folder_failure(std::string_view reason) {
  return "Could not resolve the app folder: " + std::string(reason);
}

}  // namespace quillory::shell
