/*
 * Tells a picture format from the extension of the file name alone, comparing it
 * case-insensitively against a fixed table in which several extensions share one format. The file
 * itself is never opened.
 */
#include "shell/picture_format.h"

#include <string>
#include <string_view>

namespace quillory::shell {
namespace {

// Only A–Z are folded, by adding 32; any other byte, non-ASCII included, must match exactly.
bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<PictureFormat> picture_format_of(const std::filesystem::path& path) {
  // filename().extension() takes the text from the last dot, but a name such as ".png" counts as
  // having no extension, so it gives no format.
  const std::string extension = path.filename().extension().string();
  // Shorter than 2 means an empty extension or a lone dot, as in "a.".
  if (extension.size() < 2) return std::nullopt;
  const std::string_view name = std::string_view(extension).substr(1);
  struct Known {
    std::string_view extension;
    PictureFormat format;
  };
  static constexpr Known kKnown[] = {
      {"png", PictureFormat::kPng},   {"apng", PictureFormat::kPng},
      {"jpg", PictureFormat::kJpeg},  {"jpeg", PictureFormat::kJpeg},
      {"jfif", PictureFormat::kJpeg}, {"gif", PictureFormat::kGif},
      {"tif", PictureFormat::kTiff},  {"tiff", PictureFormat::kTiff},
      {"bmp", PictureFormat::kBmp},
  };
  for (const Known& known : kKnown) {
    if (ascii_equal_ignoring_case(name, known.extension)) return known.format;
  }
  return std::nullopt;
}

}  // namespace quillory::shell
