#pragma once
// Pictures as baseline JPEG at quality 72 without chroma subsampling.

#include <optional>
#include <string>

#include "shell/picture.h"

namespace quillory::shell {

inline constexpr int kThumbnailJpegQuality = 72;

// The JPEG bytes, or nothing when encoding fails.
std::optional<std::string> encode_jpeg(const RgbPicture& picture);

}  // namespace quillory::shell
