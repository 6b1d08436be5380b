#pragma once
// Showing an export folder in the desktop's file manager (through
// xdg-open), never the shell's own working folder.

#include <expected>
#include <filesystem>
#include <string>

#include "shell/app_data.h"
#include "shell/process_start.h"

namespace quillory::shell {

inline constexpr const char* kFolderOpener = "xdg-open";

// Resolves the working folder "preview-staging", then reveals `path`.
std::expected<void, std::string> reveal_in_folder(const std::string& path,
                                                  const AppDataResolver& app_data,
                                                  ProcessStarter& processes);

// Starts the opener with `path` exactly as sent, once it exists and is
// neither the working folder nor inside it.
std::expected<void, std::string> reveal_folder(const std::filesystem::path& working_folder,
                                               const std::string& path,
                                               ProcessStarter& processes);

}  // namespace quillory::shell
