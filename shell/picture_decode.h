#pragma once
// Decoding a picture file of a known format into 8-bit RGB(A) rows.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>

#include "shell/picture.h"
#include "shell/picture_format.h"
#include "shell/picture_header.h"

namespace quillory::shell {

// The most memory the decoded pixels of one picture may take, judged by the
// colour type and depth the file stores.
inline constexpr std::uint64_t kDecodedPixelLimit = 512ull * 1024 * 1024;

enum class DecodeFailure {
  kUnreadable,  // the file cannot be read, is not a picture of that format, or is cut short
  kTooLarge,    // refused from the declared size, before any pixel was decoded
};

// A decoded picture, left where the decoder put it: nothing is copied.
class DecodedPicture {
 public:
  DecodedPicture(PixelRows rows, std::shared_ptr<const void> owner)
      : rows_(rows), owner_(std::move(owner)) {}
  const PixelRows& rows() const { return rows_; }

 private:
  PixelRows rows_;
  std::shared_ptr<const void> owner_;  // keeps the rows alive
};

// What the file's header declares, judged before anything is decoded:
// kTooLarge past the limit, kUnreadable when it is no header of `format`.
std::expected<PictureHeader, DecodeFailure> judge_picture_header(const std::filesystem::path& path,
                                                                 PictureFormat format);

// The first picture of the file, decoded only as `format`. Alpha is left in
// the rows, never blended: the colour stored under a transparent pixel stays.
std::expected<DecodedPicture, DecodeFailure> decode_picture(const std::filesystem::path& path,
                                                            PictureFormat format);

}  // namespace quillory::shell
