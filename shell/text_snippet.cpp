/*
 * Reads the start of a UTF-8 text file after checking, by canonical path, that it lies inside the
 * resolved application-data folder. read_text_snippet resolves the folder and passes the path
 * through snippet_path_guard. It then reads the whole file with read_utf8_file and only afterwards
 * cuts it with first_chars, so invalid bytes past the cut still fail the read.
 */
#include "shell/text_snippet.h"

#include <string_view>

#include "shell/app_paths.h"
#include "shell/utf8_file.h"

namespace quillory::shell {
namespace {

std::string read_failure(std::string_view reason) {
  return "Could not read the recovered text: " + std::string(reason);
}

// The first `max_chars` scalar values of valid UTF-8 `text`.
std::string_view first_chars(std::string_view text, std::uint64_t max_chars) {
  // `at` always ends on a character boundary. For "é—é" with max_chars 2, it goes from 0 to 2,
  // then to 5, since "—" takes three bytes.
  std::size_t at = 0;
  // Each pass consumes one scalar value. A max_chars of 0 gives an empty view, and UINT64_MAX
  // gives the whole text.
  for (std::uint64_t count = 0; count < max_chars && at < text.size(); ++count) {
    // Skip the lead byte and its continuation bytes.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

}  // namespace

std::expected<std::filesystem::path, std::string> snippet_path_guard(
    const std::string& path, const std::filesystem::path& app_folder) {
  // Canonicalising resolves ".." and links, so the path is judged by where it really lands.
  const auto canonical = canonical_path(std::filesystem::path(path));
  if (!canonical) return std::unexpected(read_failure(canonical.error()));
  const auto canonical_folder = canonical_path(app_folder);
  if (!canonical_folder) return std::unexpected(app_folder_failure(canonical_folder.error()));
  // The comparison is between the two canonical forms. A path that cannot be canonicalised has
  // already failed with the read text.
  if (!lies_inside(*canonical, *canonical_folder)) {
    return std::unexpected(std::string("Only files the preview itself produced can be read."));
  }
  return *canonical;
}

std::expected<std::string, std::string> read_text_snippet(const std::string& path,
                                                          std::uint64_t max_chars,
                                                          const AppDataResolver& app_data) {
  const auto folder = app_data.resolve({});
  if (!folder) return std::unexpected(app_folder_failure(folder.error()));
  const auto canonical = snippet_path_guard(path, *folder);
  if (!canonical) return std::unexpected(canonical.error());
  auto text = read_utf8_file(*canonical);
  if (!text) return std::unexpected(read_failure(text.error()));
  // first_chars expects valid UTF-8, which read_utf8_file has already checked. Resizing cuts the
  // string in place.
  text->resize(first_chars(*text, max_chars).size());
  return text;
}

}  // namespace quillory::shell
