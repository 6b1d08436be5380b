/*
 * Derives export file names from a path: a stem and extension split at the last dot, a numbered
 * name in the same folder, and a hidden temporary name beside the final one. Every function reads
 * the name through file_name_of and falls back to "recovered", to no extension, or to "export"
 * when a part is missing or is not valid UTF-8.
 */
#include "run/export_names.h"

#include "run/path_text.h"

namespace quillory {
namespace {

// The file name as text, or nothing for a path that ends without one.
std::optional<std::string> file_name_of(const std::filesystem::path& path) {
  // native() keeps the raw bytes; each caller then checks them with is_valid_utf8.
  std::string name = path.filename().native();
  // "." and ".." name folders, and "out/" has an empty file name, so each of them counts as no
  // name.
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

// Position of the "." that separates stem and extension, if any.
std::optional<std::size_t> extension_dot(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  // A dot at position 0 starts a hidden name such as ".hidden", so that whole name is the stem.
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return dot;
}

}  // namespace

std::string export_stem(const std::filesystem::path& path) {
  const auto name = file_name_of(path);
  if (!name) return "recovered";
  const auto dot = extension_dot(*name);
  std::string stem = dot ? name->substr(0, *dot) : *name;
  if (!is_valid_utf8(stem)) return "recovered";
  return stem;
}

std::optional<std::string> export_extension(const std::filesystem::path& path) {
  const auto name = file_name_of(path);
  if (!name) return std::nullopt;
  const auto dot = extension_dot(*name);
  if (!dot) return std::nullopt;
  // A trailing dot gives an empty extension rather than none: "name." yields "", and numbered_name
  // keeps the dot.
  std::string extension = name->substr(*dot + 1);
  if (!is_valid_utf8(extension)) return std::nullopt;
  return extension;
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  // A bare "data.csv" has no parent, so its numbered name becomes "./data (2).csv".
  return folder.empty() ? std::filesystem::path(".") : folder;
}

std::filesystem::path numbered_name(const std::filesystem::path& target, unsigned n) {
  // Built from export_stem, so a stem that is not valid UTF-8 is numbered as "recovered (n)".
  std::string name = export_stem(target);
  name += " (";
  name += std::to_string(n);
  name += ')';
  if (const auto extension = export_extension(target)) {
    name += '.';
    name += *extension;
  }
  return folder_of(target) / name;
}

std::filesystem::path private_partial_path(const std::filesystem::path& final_path,
                                           std::string_view tag) {
  // The longest file name most file systems take.
  constexpr std::size_t kLongestName = 255;
  const auto name = file_name_of(final_path);
  std::string partial = ".";
  // The 10 bytes are the leading dot, the dot before the tag and ".partial". With a 16-byte tag
  // the room is 229, so the longest accepted name yields exactly 255 bytes.
  const std::size_t room = kLongestName - tag.size() - std::string_view("...partial").size();
  partial += name && is_valid_utf8(*name) && name->size() <= room ? *name : std::string("export");
  partial += '.';
  partial += tag;
  partial += ".partial";
  std::filesystem::path result = final_path;
  // replace_filename keeps the folder, so the temporary file lies beside the final one.
  result.replace_filename(partial);
  return result;
}

}  // namespace quillory
