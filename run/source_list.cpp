/*
 * Turns the run's input path into the ordered list of sources to read. A regular file stands
 * alone. A directory is scanned one level deep for regular files, following links, whose names
 * is_filemaker_extension accepts, and the result is sorted by name bytes. Any filesystem error
 * becomes a RunError naming the path.
 */
#include "run/source_list.h"

#include <algorithm>

#include "reader/fp_reader.h"
#include "run/path_text.h"

namespace quillory {
namespace {

// status() follows links, so a link to a regular file counts, while a broken link or a link to a
// folder does not. Any error counts as not a file.
bool is_file_followed(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::status(path, error)) && !error;
}

std::expected<std::vector<std::filesystem::path>, RunError> scan_folder(
    const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> sources;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  // increment(error) records errors instead of throwing. The loop stops at the first error, and
  // the scan then fails as a whole rather than returning a partial list.
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    // The path is rebuilt from the folder as given, so every result has the input itself as its
    // parent path.
    std::filesystem::path path = folder / it->path().filename();
    if (is_file_followed(path) && is_filemaker_extension(path)) {
      sources.push_back(std::move(path));
    }
  }
  if (error) return std::unexpected(RunError::io(folder, error));
  // All entries share the folder, so ordering by the name's bytes orders the
  // paths component by component.
  std::sort(sources.begin(), sources.end(), [](const auto& a, const auto& b) {
    // native() compares raw bytes, so uppercase sorts first: "A.FP3" and "Zeta.fp5" come before
    // "a.fp5".
    return a.filename().native() < b.filename().native();
  });
  return sources;
}

}  // namespace

std::expected<std::vector<std::filesystem::path>, RunError> list_sources(
    const std::filesystem::path& input) {
  std::error_code error;
  const auto status = std::filesystem::status(input, error);
  // A missing input surfaces here as an I/O error naming the path.
  if (error) return std::unexpected(RunError::io(input, error));
  if (std::filesystem::is_directory(status)) return scan_folder(input);
  if (std::filesystem::is_regular_file(status)) return std::vector<std::filesystem::path>{input};
  // Anything that is neither a directory nor a regular file, such as a device, is rejected by
  // name.
  return std::unexpected(
      RunError::message(path_display_text(input) + " is neither a file nor a directory"));
}

}  // namespace quillory
