#pragma once
// One recovery run started from the window: the working folder
// "preview-staging", the export folder, the run in process and its reply.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "run/run_cli.h"
#include "shell/app_data.h"
#include "shell/run_result.h"

namespace quillory::shell {

// Paths are native: the bytes on disk, not text for showing.
struct RescueArgs {
  std::string inputPath;
  std::optional<std::string> exportDir;  // present, even empty: an export call
  std::string phase;
  bool overwriteConfirmed = false;
};

// The run itself; `run_in_process` outside tests.
using InProcessRun = std::function<RunOutput(std::span<const std::string>)>;

// Fails with one plain text while checking and preparing; once the run has
// started it always answers a RunResult.
std::expected<RunResult, std::string> run_rescue(const RescueArgs& args,
                                                 const AppDataResolver& app_data);
std::expected<RunResult, std::string> run_rescue(const RescueArgs& args,
                                                 const AppDataResolver& app_data,
                                                 const InProcessRun& run);

// The refusal of an input that lies inside the working folder, which every
// run empties.
std::string input_in_working_folder_text(const std::filesystem::path& input);

}  // namespace quillory::shell
