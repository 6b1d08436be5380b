#pragma once
// The command line of an export run, as the tests that start the program give it.

#include <filesystem>
#include <string>
#include <vector>

namespace quillory::testing {

inline std::vector<std::string> rescue_run_args(const std::filesystem::path& input,
                                                const std::filesystem::path& report,
                                                const std::filesystem::path& out) {
  return {"quillory-gui", "--rescue-run", "--input",      input.string(),
          "--report",     report.string(), "--export-dir", out.string()};
}

}  // namespace quillory::testing
