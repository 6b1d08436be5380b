#pragma once
// Decoding a picture file of a known format into 8-bit RGB.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>

#include "shell/picture.h"

namespace quillory::shell {

enum class PictureFormat { kPng, kJpeg, kGif, kTiff, kBmp };

// The format named by the file name's extension, letter case ignored; the
// content is never looked at.
std::optional<PictureFormat> picture_format_of(const std::filesystem::path& path);

// The most memory the decoded pixels of one picture may take.
inline constexpr std::uint64_t kDecodedPixelLimit = 512ull * 1024 * 1024;

enum class DecodeFailure {
  kUnreadable,  // the file cannot be read, or is not a picture of that format
  kTooLarge,    // refused from the declared size, before any pixel was decoded
};

// The first picture of the file, decoded only as `format`. Alpha is dropped,
// not blended: the colour stored under a transparent pixel stays.
std::expected<RgbPicture, DecodeFailure> decode_picture(const std::filesystem::path& path,
                                                        PictureFormat format);

}  // namespace quillory::shell
