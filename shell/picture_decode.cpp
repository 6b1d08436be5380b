#include "shell/picture_decode.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace quillory::shell {
namespace {

struct LoaderState {
  std::uint64_t bytes_per_pixel = 4;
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

// The decoded pixels are RGB or RGBA; which one is known only once decoding
// has begun, so all but JPEG (never alpha) are judged as RGBA.
std::uint64_t most_bytes_per_pixel(PictureFormat format) {
  return format == PictureFormat::kJpeg ? 3 : 4;
}

// Runs when the header has been read and nothing is decoded yet. A size of
// 0 × 0 tells the format's loader to stop there.
void on_size_prepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto* state = static_cast<LoaderState*>(data);
  const std::uint64_t bytes = static_cast<std::uint64_t>(width > 0 ? width : 0) *
                              static_cast<std::uint64_t>(height > 0 ? height : 0) *
                              state->bytes_per_pixel;
  if (bytes > kDecodedPixelLimit) {
    state->too_large = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
    return;
  }
  state->rows_done.assign(static_cast<std::size_t>(height > 0 ? height : 0), false);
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

RgbPicture rgb_of(GdkPixbuf* pixbuf) {
  RgbPicture picture;
  picture.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
  picture.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
  const auto channels = static_cast<std::size_t>(gdk_pixbuf_get_n_channels(pixbuf));
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  const guint8* rows = gdk_pixbuf_read_pixels(pixbuf);
  picture.pixels.resize(std::size_t{picture.width} * picture.height * 3);
  std::uint8_t* out = picture.pixels.data();
  for (std::size_t y = 0; y < picture.height; ++y) {
    const guint8* in = rows + y * stride;
    for (std::size_t x = 0; x < picture.width; ++x, in += channels) {
      *out++ = in[0];
      *out++ = in[1];
      *out++ = in[2];
    }
  }
  return picture;
}

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<PictureFormat> picture_format_of(const std::filesystem::path& path) {
  const std::string extension = path.filename().extension().string();
  if (extension.size() < 2) return std::nullopt;
  const std::string_view name = std::string_view(extension).substr(1);
  struct Known {
    std::string_view extension;
    PictureFormat format;
  };
  static constexpr Known kKnown[] = {
      {"png", PictureFormat::kPng},   {"apng", PictureFormat::kPng},
      {"jpg", PictureFormat::kJpeg},  {"jpeg", PictureFormat::kJpeg},
      {"jfif", PictureFormat::kJpeg}, {"gif", PictureFormat::kGif},
      {"tif", PictureFormat::kTiff},  {"tiff", PictureFormat::kTiff},
      {"bmp", PictureFormat::kBmp},
  };
  for (const Known& known : kKnown) {
    if (ascii_equal_ignoring_case(name, known.extension)) return known.format;
  }
  return std::nullopt;
}

std::expected<RgbPicture, DecodeFailure> decode_picture(const std::filesystem::path& path,
                                                        PictureFormat format) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected(DecodeFailure::kUnreadable);

  // Outlives the loader, whose last close may still call the handlers.
  LoaderState state;
  state.bytes_per_pixel = most_bytes_per_pixel(format);
  const std::unique_ptr<GdkPixbufLoader, LoaderDeleter> loader(
      gdk_pixbuf_loader_new_with_type(loader_type(format), nullptr));
  if (!loader) return std::unexpected(DecodeFailure::kUnreadable);
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &state);
  g_signal_connect(loader.get(), "area-updated", G_CALLBACK(on_area_updated), &state);

  // Fed in pieces, so that a picture refused from its header is not read on.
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
      rows.size() != static_cast<std::size_t>(gdk_pixbuf_get_height(pixbuf)) || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
      gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_n_channels(pixbuf) < 3) {
    return std::unexpected(DecodeFailure::kUnreadable);
  }
  return rgb_of(pixbuf);
}

}  // namespace quillory::shell
