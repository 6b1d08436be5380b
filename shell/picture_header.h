#pragma once
// What a picture file's header says about the picture it holds: its size and
// the bytes each decoded pixel takes in the colour type and depth it stores.

#include <cstdint>
#include <istream>
#include <optional>

#include "shell/picture_format.h"

namespace quillory::shell {

struct PictureHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Every sample takes whole bytes (one up to 8 bits, two up to 16); palette
  // entries are RGB, and stored transparency adds an alpha sample.
  std::uint32_t bytes_per_pixel = 0;

  // Saturates rather than wraps, so a huge claim is never judged small.
  std::uint64_t decoded_bytes() const {
    const std::uint64_t pixels = std::uint64_t{width} * height;  // fits: both below 2^32
    if (bytes_per_pixel != 0 && pixels > UINT64_MAX / bytes_per_pixel) return UINT64_MAX;
    return pixels * bytes_per_pixel;
  }
};

// Reads the header from the start of `file`; nothing when it is not one of
// `format`. Reads no further than the header needs.
std::optional<PictureHeader> read_picture_header(std::istream& file, PictureFormat format);

}  // namespace quillory::shell
