#include "shell/box_fit.h"

#include <algorithm>
#include <cmath>

namespace quillory::shell {
namespace {

// Along one axis, n source pixels map onto m target pixels. Scaled by n × m,
// source pixel s covers [s·m, (s+1)·m) and target pixel t covers
// [t·n, (t+1)·n); the overlap is s's weight in t, and t's weights sum to n.
struct Axis {
  std::uint64_t n;
  std::uint64_t m;

  std::uint64_t first_target(std::uint64_t s) const { return s * m / n; }
  // One past the last target that source pixel s overlaps.
  std::uint64_t end_target(std::uint64_t s) const { return ((s + 1) * m + n - 1) / n; }
  std::uint64_t weight(std::uint64_t s, std::uint64_t t) const {
    return std::min((s + 1) * m, (t + 1) * n) - std::max(s * m, t * n);
  }
};

}  // namespace

PictureSize fit_into_square(std::uint32_t width, std::uint32_t height, std::uint32_t edge) {
  const double ratio = std::min(static_cast<double>(edge) / width,
                                static_cast<double>(edge) / height);
  const auto side = [ratio](std::uint32_t length) {
    const double scaled = std::round(length * ratio);  // halves go away from zero
    return scaled < 1.0 ? std::uint32_t{1} : static_cast<std::uint32_t>(scaled);
  };
  return {side(width), side(height)};
}

RgbPicture box_resize(const RgbPicture& source, PictureSize size) {
  return box_resize(rows_of(source), size);
}

RgbPicture box_resize(const PixelRows& source, PictureSize size) {
  const Axis across{source.width, size.width};
  const Axis down{source.height, size.height};
  const std::size_t target_row = std::size_t{size.width} * 3;

  // Sums of weight × value, exact in 64 bits: at most 255 × n × n' per sample.
  std::vector<std::uint64_t> sums(target_row * size.height, 0);
  std::vector<std::uint64_t> row(target_row);
  for (std::uint64_t y = 0; y < source.height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    const std::uint8_t* in = source.data + y * source.stride;
    for (std::uint64_t x = 0; x < source.width; ++x, in += source.channels) {
      for (std::uint64_t t = across.first_target(x); t < across.end_target(x); ++t) {
        const std::uint64_t w = across.weight(x, t);
        row[t * 3] += w * in[0];
        row[t * 3 + 1] += w * in[1];
        row[t * 3 + 2] += w * in[2];
      }
    }
    for (std::uint64_t t = down.first_target(y); t < down.end_target(y); ++t) {
      const std::uint64_t w = down.weight(y, t);
      std::uint64_t* out = sums.data() + t * target_row;
      for (std::size_t i = 0; i < target_row; ++i) out[i] += w * row[i];
    }
  }

  const std::uint64_t area = across.n * down.n;
  RgbPicture target;
  target.width = size.width;
  target.height = size.height;
  target.pixels.resize(sums.size());
  for (std::size_t i = 0; i < sums.size(); ++i) {
    target.pixels[i] = static_cast<std::uint8_t>((sums[i] + area / 2) / area);
  }
  return target;
}

}  // namespace quillory::shell
