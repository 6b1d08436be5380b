/*
 * Test support: ScratchDir makes a private folder under the temporary folder with mkdtemp and
 * removes it with its contents on destruction, and run_command runs a shell command through popen
 * and collects its output and exit status.
 */
#include "exports/test_tools.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace quillory::testing {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quillory-exports-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, hence the writable buffer; a failure throws, so a
  // constructed ScratchDir names a folder that was made.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // The error_code overload keeps remove_all from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::write(std::string_view name, std::string_view bytes) const {
  const std::string file = path_ + "/" + std::string(name);
  std::ofstream stream(file, std::ios::binary);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!stream) throw std::runtime_error("could not write " + file);
  return file;
}

CommandResult run_command(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char chunk[4096];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) result.output.append(chunk, got);
  const int status = pclose(pipe);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

CommandResult run_python(const ScratchDir& dir, std::string_view script, const std::string& args) {
  const std::string path = dir.write("check.py", script);
  return run_command("/usr/bin/python3 " + path + " " + args);
}

}  // namespace quillory::testing
