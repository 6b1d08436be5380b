/*
 * Encodes an RGB picture as JPEG through the TurboJPEG API. It returns nothing for an empty or
 * oversized picture or when the library reports failure. The compressor handle and the buffer the
 * library allocates are both held by unique_ptrs, so every way out releases them.
 */
#include "shell/jpeg_encode.h"

#include <turbojpeg.h>

#include <climits>
#include <memory>

namespace quillory::shell {
namespace {

struct CompressorDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};
struct BufferDeleter {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

}  // namespace

std::optional<std::string> encode_jpeg(const RgbPicture& picture) {
  // The library takes int sizes, so a larger width or height cannot be passed.
  if (picture.width == 0 || picture.height == 0 || picture.width > INT_MAX ||
      picture.height > INT_MAX) {
    return std::nullopt;
  }
  const std::unique_ptr<void, CompressorDeleter> compressor(tjInitCompress());
  if (!compressor) return std::nullopt;
  // With bytes starting null, the library allocates the output itself and sets size to its length.
  // The pitch of 0 passed below means rows are packed.
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  // Without TJFLAG_PROGRESSIVE the encoder writes a baseline file.
  const int failed = tjCompress2(compressor.get(), picture.pixels.data(),
                                 static_cast<int>(picture.width), 0,
                                 static_cast<int>(picture.height), TJPF_RGB, &bytes, &size,
                                 TJSAMP_444, kThumbnailJpegQuality, 0);
  // The buffer is taken into ownership before the check, so one left behind by a failed call is
  // also freed.
  const std::unique_ptr<unsigned char, BufferDeleter> owned(bytes);
  if (failed != 0 || bytes == nullptr) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(bytes), size);
}

}  // namespace quillory::shell
