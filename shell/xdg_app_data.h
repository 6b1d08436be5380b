#pragma once
// The application-data folder on a freedesktop system:
// $XDG_DATA_HOME/com.tollerby.quillory, or ~/.local/share/com.tollerby.quillory.

#include "shell/app_data.h"

namespace quillory::shell {

// The folder itself from the two variables (null when unset). A relative
// XDG_DATA_HOME is invalid by the XDG rules and counts as unset; a relative
// HOME names no folder either. Fails with "unknown path".
std::expected<std::filesystem::path, std::string> xdg_app_data_folder(const char* xdg_data_home,
                                                                       const char* home);

// Reads the variables at every call.
class XdgAppDataResolver final : public AppDataResolver {
 public:
  std::expected<std::filesystem::path, std::string> resolve(
      const std::filesystem::path& relative) const override;
};

}  // namespace quillory::shell
