/*
 * Builds JPEG thumbnails of picture files inside the application-data folder and writes them out
 * as JSON. make_thumbnails clamps the edge, canonicalises the folder once, then canonicalises each
 * path and drops those outside. make_thumbnail checks the size from metadata, finds the format,
 * decodes, box-resizes into an edge-by-edge square, then encodes to JPEG and base64.
 * thumbnails_json serialises the resulting list.
 */
#include "shell/thumbnails.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "shell/app_paths.h"
#include "shell/base64.h"
#include "shell/box_fit.h"
#include "shell/jpeg_encode.h"
#include "shell/json_text.h"
#include "shell/page_path_text.h"
#include "shell/picture_decode.h"

namespace quillory::shell {

std::uint32_t thumbnail_edge(std::uint32_t max_edge) {
  // Clamps to the range 64 to 400: 10 gives 64, 300 stays 300, and 4,000 gives 400.
  return std::min<std::uint32_t>(400, std::max<std::uint32_t>(64, max_edge));
}

std::optional<Thumbnail> make_thumbnail(const std::filesystem::path& canonical,
                                        std::uint32_t edge) {
  // Judged from the metadata alone, so an oversized file is never opened.
  std::error_code error;
  // The error_code overloads keep a missing or unreadable path from throwing; it just yields no
  // thumbnail.
  if (!std::filesystem::is_regular_file(canonical, error)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(canonical, error);
  // Empty files, files over 64 MiB and a failed size query all end here, before the file is
  // opened.
  if (error || size == 0 || size > kThumbnailFileLimit) return std::nullopt;

  const std::optional<PictureFormat> format = picture_format_of(canonical);
  if (!format) return std::nullopt;
  const auto picture = decode_picture(canonical, *format);
  if (!picture) return std::nullopt;
  const PixelRows& rows = picture->rows();
  // The thumbnail's width and height come from the fitted picture, not the source.
  const RgbPicture fitted = box_resize(rows, fit_into_square(rows.width, rows.height, edge));
  const std::optional<std::string> jpeg = encode_jpeg(fitted);
  if (!jpeg) return std::nullopt;

  Thumbnail thumbnail;
  thumbnail.sourcePath = canonical.native();
  thumbnail.name = canonical.filename().native();
  thumbnail.dataUrl = "data:image/jpeg;base64," + base64_encode(*jpeg);
  thumbnail.width = fitted.width;
  thumbnail.height = fitted.height;
  return thumbnail;
}

std::expected<std::vector<Thumbnail>, std::string> make_thumbnails(
    std::span<const std::string> paths, std::uint32_t max_edge, const AppDataResolver& app_data) {
  // The folder is resolved and canonicalised once, not per path.
  const std::uint32_t edge = thumbnail_edge(max_edge);
  const auto folder = app_data.resolve({});
  if (!folder) return std::unexpected(app_folder_failure(folder.error()));
  const auto canonical_folder = canonical_path(*folder);
  if (!canonical_folder) return std::unexpected(app_folder_failure(canonical_folder.error()));

  std::vector<Thumbnail> thumbnails;
  for (const std::string& text : paths) {
    const auto canonical = canonical_path(std::filesystem::path(text));
    // A path that cannot be canonicalised or lies outside the folder is skipped, not reported, so
    // the call still succeeds.
    if (!canonical || !lies_inside(*canonical, *canonical_folder)) continue;
    // A file that fails any later step is left out the same way, so the order of paths is kept
    // among those that survive.
    if (auto thumbnail = make_thumbnail(*canonical, edge)) {
      thumbnails.push_back(std::move(*thumbnail));
    }
  }
  return thumbnails;
}

std::string thumbnails_json(std::span<const Thumbnail> thumbnails) {
  // The path and name are native and cross in the page's own form.
  std::string list = "[";
  for (const Thumbnail& thumbnail : thumbnails) {
    // A comma goes before every entry but the first; until then `list` holds only "[".
    if (list.size() > 1) list += ',';
    // dataUrl is ASCII base64, so it goes through plain JSON, while the native path and name use
    // page_text_json.
    list += "{\"sourcePath\":" + page_text_json(thumbnail.sourcePath) +
            ",\"name\":" + page_text_json(thumbnail.name) +
            ",\"dataUrl\":" + json_text(nlohmann::json(thumbnail.dataUrl)) +
            ",\"width\":" + std::to_string(thumbnail.width) +
            ",\"height\":" + std::to_string(thumbnail.height) + "}";
  }
  // An empty span gives "[]".
  return list + "]";
}

}  // namespace quillory::shell
