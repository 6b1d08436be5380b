#pragma once
// Pictures in memory: an 8-bit RGB picture of its own, rows top to bottom
// with no padding, and a view of 8-bit pixel rows held elsewhere.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillory::shell {

struct RgbPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 3 bytes

  friend bool operator==(const RgbPicture&, const RgbPicture&) = default;
};

// Rows of 8-bit samples: red, green and blue are the first three samples of
// each pixel; any further one (alpha) is passed over.
struct PixelRows {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  const std::uint8_t* data = nullptr;
  std::size_t stride = 0;    // bytes from the start of one row to the next
  std::size_t channels = 3;  // samples per pixel, at least 3
};

inline PixelRows rows_of(const RgbPicture& picture) {
  return {picture.width, picture.height, picture.pixels.data(), std::size_t{picture.width} * 3, 3};
}

}  // namespace quillory::shell
