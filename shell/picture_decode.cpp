#include "shell/picture_decode.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <vector>

#include "shell/jpeg_markers.h"
#include "shell/picture_header.h"

namespace quillory::shell {
namespace {

struct LoaderState {
  std::uint32_t bytes_per_pixel = 4;
  bool too_large = false;
  // Rows the decoder has filled: some loaders end a cut-off file without an
  // error and leave the missing rows as they were allocated.
  std::vector<bool> rows_done;
};

const char* loader_type(PictureFormat format) {
  switch (format) {
    case PictureFormat::kPng: return "png";
    case PictureFormat::kJpeg: return "jpeg";
    case PictureFormat::kGif: return "gif";
    case PictureFormat::kTiff: return "tiff";
    case PictureFormat::kBmp: return "bmp";
  }
  return "";
}

// Runs when the loader has read the header and decoded nothing yet: the
// size it will decode is judged again, in case it differs from the header's.
// A size of 0 × 0 tells the format's loader to stop there.
void on_size_prepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto* state = static_cast<LoaderState*>(data);
  const PictureHeader decoded{static_cast<std::uint32_t>(std::max(width, 0)),
                              static_cast<std::uint32_t>(std::max(height, 0)),
                              state->bytes_per_pixel};
  if (decoded.decoded_bytes() > kDecodedPixelLimit) {
    state->too_large = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
    return;
  }
  state->rows_done.assign(decoded.height, false);
}

void on_area_updated(GdkPixbufLoader*, gint, gint y, gint, gint height, gpointer data) {
  auto& rows = static_cast<LoaderState*>(data)->rows_done;
  const std::size_t first = static_cast<std::size_t>(std::max(y, 0));
  const std::int64_t past = std::max<std::int64_t>(std::int64_t{y} + height, 0);
  const std::size_t end = std::min(rows.size(), static_cast<std::size_t>(past));
  for (std::size_t row = first; row < end; ++row) rows[row] = true;
}

struct LoaderDeleter {
  void operator()(GdkPixbufLoader* loader) const {
    // A loader must be closed before it goes; its verdict no longer matters.
    gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
  }
};

// A JPEG decoder fills what a cut-off file lacks with grey and calls it a
// picture; one whose data never reaches the end-of-image marker is cut off.
bool jpeg_reaches_its_end(std::istream& file) {
  file.clear();
  file.seekg(0);
  JpegMarkerWalk walk;
  std::array<char, 65536> buffer;
  while (!walk.ended() && !walk.broken() && file) {
    file.read(buffer.data(), buffer.size());
    const auto got = static_cast<std::size_t>(file.gcount());
    if (got == 0) break;
    walk.feed({reinterpret_cast<const std::uint8_t*>(buffer.data()), got});
  }
  return walk.ended();
}

std::expected<PictureHeader, DecodeFailure> judge_header(std::istream& file,
                                                         PictureFormat format) {
  const std::optional<PictureHeader> header = read_picture_header(file, format);
  if (!header) return std::unexpected(DecodeFailure::kUnreadable);
  if (header->decoded_bytes() > kDecodedPixelLimit) {
    return std::unexpected(DecodeFailure::kTooLarge);
  }
  return *header;
}

}  // namespace

std::expected<PictureHeader, DecodeFailure> judge_picture_header(const std::filesystem::path& path,
                                                                 PictureFormat format) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected(DecodeFailure::kUnreadable);
  return judge_header(file, format);
}

std::expected<DecodedPicture, DecodeFailure> decode_picture(const std::filesystem::path& path,
                                                            PictureFormat format) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected(DecodeFailure::kUnreadable);

  // Judged from the header before the decoder allocates anything.
  const auto header = judge_header(file, format);
  if (!header) return std::unexpected(header.error());
  if (format == PictureFormat::kJpeg && !jpeg_reaches_its_end(file)) {
    return std::unexpected(DecodeFailure::kUnreadable);
  }
  file.clear();
  file.seekg(0);

  // Outlives the loader, whose last close may still call the handlers.
  LoaderState state;
  state.bytes_per_pixel = header->bytes_per_pixel;
  const std::unique_ptr<GdkPixbufLoader, LoaderDeleter> loader(
      gdk_pixbuf_loader_new_with_type(loader_type(format), nullptr));
  if (!loader) return std::unexpected(DecodeFailure::kUnreadable);
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &state);
  g_signal_connect(loader.get(), "area-updated", G_CALLBACK(on_area_updated), &state);

  // Fed in pieces, so that a picture refused from its size is not read on.
  std::array<char, 65536> buffer;
  while (!state.too_large && file) {
    file.read(buffer.data(), buffer.size());
    const auto got = static_cast<gsize>(file.gcount());
    if (got == 0) break;
    if (!gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(buffer.data()),
                                 got, nullptr)) {
      break;
    }
  }
  if (state.too_large) return std::unexpected(DecodeFailure::kTooLarge);
  if (file.bad()) return std::unexpected(DecodeFailure::kUnreadable);
  // Some loaders read the header only when the data is complete.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (state.too_large) return std::unexpected(DecodeFailure::kTooLarge);
  if (!closed) return std::unexpected(DecodeFailure::kUnreadable);
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  const auto& rows = state.rows_done;
  if (pixbuf == nullptr || std::find(rows.begin(), rows.end(), false) != rows.end() ||
      rows.size() != static_cast<std::size_t>(gdk_pixbuf_get_height(pixbuf)) ||
      gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
      gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_n_channels(pixbuf) < 3) {
    return std::unexpected(DecodeFailure::kUnreadable);
  }
  // The picture stays in the decoder's own buffer, held by a reference of
  // its own once the loader has gone.
  const PixelRows pixels{static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf)),
                         static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf)),
                         gdk_pixbuf_read_pixels(pixbuf),
                         static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf)),
                         static_cast<std::size_t>(gdk_pixbuf_get_n_channels(pixbuf))};
  return DecodedPicture(pixels, std::shared_ptr<const void>(g_object_ref(pixbuf), g_object_unref));
}

}  // namespace quillory::shell
