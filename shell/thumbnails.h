#pragma once
// Small JPEG pictures of picture files inside the application-data folder,
// as data: URLs the page can show.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/app_data.h"

namespace quillory::shell {

inline constexpr std::uint64_t kThumbnailFileLimit = 64ull * 1024 * 1024;

struct Thumbnail {
  std::string sourcePath;  // canonical path, native
  std::string name;        // its last component, native
  std::string dataUrl;     // "data:image/jpeg;base64,..."
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const Thumbnail&, const Thumbnail&) = default;
};

// The edge actually used: `max_edge` kept within 64 and 400.
std::uint32_t thumbnail_edge(std::uint32_t max_edge);

// One thumbnail of the file at `canonical`, fitted into an edge × edge
// square; nothing when the file is not a regular file of 1 byte to 64 MiB,
// its extension names no known format, or it does not decode or encode.
std::optional<Thumbnail> make_thumbnail(const std::filesystem::path& canonical,
                                        std::uint32_t edge);

// One entry per path, in order, for each path that lies inside the
// application-data folder and yields a thumbnail; the others are left out.
// Fails only when the application-data folder cannot be resolved or
// canonicalised.
std::expected<std::vector<Thumbnail>, std::string> make_thumbnails(
    std::span<const std::string> paths, std::uint32_t max_edge, const AppDataResolver& app_data);

// A compact JSON array of the thumbnails, keys in field order.
std::string thumbnails_json(std::span<const Thumbnail> thumbnails);

}  // namespace quillory::shell
