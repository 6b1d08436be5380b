#pragma once
// An 8-bit RGB picture in memory, rows top to bottom, no padding.

#include <cstdint>
#include <vector>

namespace quillory::shell {

struct RgbPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 3 bytes

  friend bool operator==(const RgbPicture&, const RgbPicture&) = default;
};

}  // namespace quillory::shell
