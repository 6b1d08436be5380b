/*
 * Chooses the application-data folder: an absolute XDG_DATA_HOME is used as is, otherwise an
 * absolute HOME plus .local/share, and kAppIdentifier is appended. The resolver looks both
 * variables up through getenv on each call and joins the caller's relative path onto the result.
 */
#include "shell/xdg_app_data.h"

#include <cstdlib>
#include <optional>

namespace quillory::shell {
namespace {

// Null, empty and relative values all mean no folder, so each one falls through to the next
// choice.
std::optional<std::filesystem::path> absolute_folder(const char* value) {
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::filesystem::path folder(value);
  if (!folder.is_absolute()) return std::nullopt;
  return folder;
}

}  // namespace

std::expected<std::filesystem::path, std::string> xdg_app_data_folder(const char* xdg_data_home,
                                                                       const char* home) {
  std::optional<std::filesystem::path> base = absolute_folder(xdg_data_home);
  if (!base) {
    if (auto home_folder = absolute_folder(home)) base = *home_folder / ".local" / "share";
  }
  // Reached when neither value is usable, e.g. XDG_DATA_HOME "data" with HOME unset.
  if (!base) return std::unexpected(std::string("unknown path"));
  return *base / kAppIdentifier;
}

std::expected<std::filesystem::path, std::string> XdgAppDataResolver::resolve(
    const std::filesystem::path& relative) const {
  // Looked up afresh on each call, so a change to the environment between calls is seen.
  auto folder = xdg_app_data_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  // Joining an empty path would add a trailing separator.
  if (folder && !relative.empty()) *folder /= relative;
  return folder;
}

}  // namespace quillory::shell
