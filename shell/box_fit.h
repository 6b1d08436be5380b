#pragma once
// Fitting a picture into a square: the size, and resampling by area
// averaging (a box filter) that enlarges as well as shrinks.

#include <cstdint>

#include "shell/picture.h"

namespace quillory::shell {

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// width × r and height × r with r = min(edge / width, edge / height), each
// rounded half away from zero and at least 1. Width and height are at least 1.
PictureSize fit_into_square(std::uint32_t width, std::uint32_t height, std::uint32_t edge);

// Each target pixel is the average of the source area it covers, partly
// covered source pixels weighted by the part covered. The source is read in
// place; only the target is allocated.
RgbPicture box_resize(const PixelRows& source, PictureSize size);
RgbPicture box_resize(const RgbPicture& source, PictureSize size);

}  // namespace quillory::shell
