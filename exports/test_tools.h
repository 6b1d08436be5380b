#pragma once
// Test-only helpers: a scratch folder and the outside programs (Python's csv
// and zipfile modules, openpyxl, unzip) that check what the writers produce.

#include <string>
#include <string_view>

namespace quillory::testing {

// A fresh folder under the system's temporary folder, removed on destruction.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes `bytes` to a file of that name in the folder; returns its path.
  std::string write(std::string_view name, std::string_view bytes) const;

 private:
  std::string path_;
};

struct CommandResult {
  int exit_code = -1;
  std::string output;  // standard output and standard error together
};

CommandResult run_command(const std::string& command);

// Runs /usr/bin/python3 on `script` (written into `dir`) with the arguments.
CommandResult run_python(const ScratchDir& dir, std::string_view script, const std::string& args);

}  // namespace quillory::testing
