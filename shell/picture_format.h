#pragma once
// The picture formats thumbnails are made of, told by file name.

#include <filesystem>
#include <optional>

namespace quillory::shell {

enum class PictureFormat { kPng, kJpeg, kGif, kTiff, kBmp };

// The format named by the file name's extension, letter case ignored; the
// content is never looked at.
std::optional<PictureFormat> picture_format_of(const std::filesystem::path& path);

}  // namespace quillory::shell
