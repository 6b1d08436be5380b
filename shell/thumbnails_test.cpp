#include "shell/thumbnails.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <array>
#include <functional>

#include "run/testing/temp_folder.h"
#include "shell/picture_decode.h"
#include "shell/testing/app_data_home.h"
#include "shell/xdg_app_data.h"

namespace quillory::shell {
namespace {

using quillory::testing::read_file;
using quillory::testing::write_file;
namespace fs = std::filesystem;

struct Rgba {
  std::uint8_t r, g, b, a;
};
using Painter = std::function<Rgba(int x, int y)>;

Rgba gradient(int x, int y) {
  return {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5), 90, 255};
}

// Saves a picture painted pixel by pixel with GdkPixbuf's own savers.
void save_picture(const fs::path& path, const char* type, int width, int height, bool alpha,
                  const Painter& paint = gradient) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
  ASSERT_NE(pixbuf, nullptr);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guint8* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgba c = paint(x, y);
      guint8* p = pixels + y * stride + x * channels;
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      if (alpha) p[3] = c.a;
    }
  }
  GError* error = nullptr;
  const gboolean saved = gdk_pixbuf_save(pixbuf, path.c_str(), type, &error, nullptr);
  g_object_unref(pixbuf);
  ASSERT_TRUE(saved) << (error ? error->message : "");
}

// A GIF with a four-colour palette. Each pair of pixels follows a clear
// code, so every code stays three bits wide and no compression is needed.
std::string gif_bytes(std::uint16_t width, std::uint16_t height) {
  std::string gif = "GIF89a";
  const auto u16 = [&gif](std::uint16_t v) {
    gif += static_cast<char>(v & 0xff);
    gif += static_cast<char>(v >> 8);
  };
  u16(width);
  u16(height);
  gif += "\xF1";  // global colour table of 4 entries
  gif += std::string("\0\0", 2);
  gif += std::string("\xFF\x00\x00" "\x00\xFF\x00" "\x00\x00\xFF" "\xFF\xFF\xFF", 12);
  gif += ",";
  u16(0);
  u16(0);
  u16(width);
  u16(height);
  gif += std::string(1, '\0');
  gif += std::string(1, '\x02');  // minimum code size

  std::vector<unsigned> codes;
  const unsigned pixels = unsigned{width} * height;
  for (unsigned i = 0; i < pixels; ++i) {
    if (i % 2 == 0) codes.push_back(4);  // clear
    codes.push_back(((i % width) / 4 + (i / width) / 4) % 4);
  }
  codes.push_back(5);  // end
  std::string data;
  unsigned bits = 0, count = 0;
  for (unsigned code : codes) {
    bits |= code << count;
    count += 3;
    while (count >= 8) {
      data += static_cast<char>(bits & 0xff);
      bits >>= 8;
      count -= 8;
    }
  }
  if (count > 0) data += static_cast<char>(bits & 0xff);
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::string block = data.substr(at, 255);
    gif += static_cast<char>(block.size());
    gif += block;
  }
  gif += std::string(1, '\0');
  gif += ";";
  return gif;
}

// A PNG that declares its size and ends where its pixel data begins.
std::string png_header_only(std::uint32_t width, std::uint32_t height) {
  const auto crc32 = [](std::string_view bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char byte : bytes) {
      crc ^= byte;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
  };
  const auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  const auto chunk = [&](const std::string& type_and_data) {
    return be32(static_cast<std::uint32_t>(type_and_data.size() - 4)) + type_and_data +
           be32(crc32(type_and_data));
  };
  // The decoder reports the size when it meets the first IDAT chunk.
  return "\x89PNG\r\n\x1a\n" +
         chunk("IHDR" + be32(width) + be32(height) + std::string("\x08\x06\0\0\0", 5)) +
         chunk("IDAT");
}

std::string base64_decoded(std::string_view text) {
  gsize size = 0;
  guchar* bytes = g_base64_decode(std::string(text).c_str(), &size);
  std::string result(reinterpret_cast<const char*>(bytes), size);
  g_free(bytes);
  return result;
}

struct Jpeg {
  int width = 0, height = 0, subsampling = -1;
  std::vector<unsigned char> rgb;
};

Jpeg decode_jpeg(const std::string& bytes) {
  Jpeg jpeg;
  tjhandle handle = tjInitDecompress();
  int colourspace = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (tjDecompressHeader3(handle, data, bytes.size(), &jpeg.width, &jpeg.height,
                          &jpeg.subsampling, &colourspace) == 0) {
    jpeg.rgb.resize(static_cast<std::size_t>(jpeg.width) * jpeg.height * 3);
    tjDecompress2(handle, data, bytes.size(), jpeg.rgb.data(), jpeg.width, 0, jpeg.height,
                  TJPF_RGB, 0);
  }
  tjDestroy(handle);
  return jpeg;
}

// The JPEG inside a thumbnail, checked for what every thumbnail must be.
Jpeg checked_jpeg(const Thumbnail& thumbnail) {
  const std::string prefix = "data:image/jpeg;base64,";
  EXPECT_TRUE(thumbnail.dataUrl.starts_with(prefix));
  const std::string base64 = thumbnail.dataUrl.substr(prefix.size());
  EXPECT_EQ(base64.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
  EXPECT_EQ(base64.size() % 4, 0u);
  const std::string bytes = base64_decoded(base64);
  // Baseline (SOF0), no progressive frame.
  EXPECT_NE(bytes.find("\xFF\xC0"), std::string::npos);
  EXPECT_EQ(bytes.find("\xFF\xC2"), std::string::npos);
  // Quality 72 scales the standard tables to 56 %: the first luminance entry
  // 16 becomes 9, the first chrominance entry 17 becomes 10.
  const std::size_t dqt = bytes.find("\xFF\xDB");
  EXPECT_NE(dqt, std::string::npos);
  if (dqt != std::string::npos) {
    EXPECT_EQ(bytes[dqt + 5], 9);
    const std::size_t second = bytes.find("\xFF\xDB", dqt + 2);
    EXPECT_NE(second, std::string::npos);
    if (second != std::string::npos) {
      EXPECT_EQ(bytes[second + 5], 10);
    }
  }
  Jpeg jpeg = decode_jpeg(bytes);
  EXPECT_EQ(jpeg.subsampling, TJSAMP_444);
  EXPECT_EQ(jpeg.width, static_cast<int>(thumbnail.width));
  EXPECT_EQ(jpeg.height, static_cast<int>(thumbnail.height));
  return jpeg;
}

class Thumbnails : public ::testing::Test {
 protected:
  Thumbnails() { fs::create_directories(pictures()); }
  fs::path pictures() const { return home.working() / "exports"; }
  std::expected<std::vector<Thumbnail>, std::string> make(const std::vector<std::string>& paths,
                                                          std::uint32_t max_edge) {
    return make_thumbnails(paths, max_edge, resolver);
  }
  std::vector<Thumbnail> made(const std::vector<std::string>& paths, std::uint32_t max_edge) {
    auto result = make(paths, max_edge);
    EXPECT_TRUE(result.has_value()) << result.error();
    return result.value_or(std::vector<Thumbnail>{});
  }

  testing::AppDataHome home;
  XdgAppDataResolver resolver;
};

struct FormatCase {
  const char* file;
  const char* saver;  // null: the GIF writer above
  int width, height;
  std::uint32_t max_edge;
  std::uint32_t thumb_width, thumb_height;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.file; }

class ThumbnailFormats : public Thumbnails, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ThumbnailFormats, RealFilesGiveBaselineJpegsOfTheFittedSize) {
  const FormatCase& c = GetParam();
  const fs::path file = pictures() / c.file;
  if (c.saver != nullptr) {
    save_picture(file, c.saver, c.width, c.height, false);
  } else {
    write_file(file, gif_bytes(static_cast<std::uint16_t>(c.width),
                               static_cast<std::uint16_t>(c.height)));
  }
  const auto thumbnails = made({file.string()}, c.max_edge);
  ASSERT_EQ(thumbnails.size(), 1u);
  const Thumbnail& thumbnail = thumbnails[0];
  EXPECT_EQ(thumbnail.sourcePath, fs::canonical(file).string());
  EXPECT_EQ(thumbnail.name, c.file);
  EXPECT_EQ(thumbnail.width, c.thumb_width);
  EXPECT_EQ(thumbnail.height, c.thumb_height);
  checked_jpeg(thumbnail);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ThumbnailFormats,
    ::testing::Values(FormatCase{"wide.png", "png", 300, 200, 240, 240, 160},
                      FormatCase{"strip.jpg", "jpeg", 1000, 333, 100, 100, 33},
                      FormatCase{"small.bmp", "bmp", 10, 10, 240, 240, 240},
                      FormatCase{"line.tiff", "tiff", 5000, 1, 64, 64, 1},
                      FormatCase{"Capitals.PNG", "png", 20, 40, 0, 32, 64},
                      FormatCase{"photo.jfif", "jpeg", 80, 80, 401, 400, 400},
                      FormatCase{"scan.TIF", "tiff", 65, 13, 65, 65, 13},
                      FormatCase{"moving.gif", nullptr, 30, 20, 240, 240, 160}));

TEST(ThumbnailEdge, ClampedTo64Through400) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {0, 64}, {1, 64}, {64, 64}, {65, 65}, {240, 240}, {400, 400}, {401, 400}, {4294967295u, 400}};
  for (const auto& [asked, edge] : cases) EXPECT_EQ(thumbnail_edge(asked), edge) << asked;
}

TEST_F(Thumbnails, ColoursAreAveragedWithoutWeightingByAlpha) {
  // Opaque red and fully transparent blue columns; each thumbnail pixel
  // covers two of each. Weighting by alpha would give red.
  const fs::path file = pictures() / "stripes.png";
  save_picture(file, "png", 128, 2, true, [](int x, int) {
    return x % 2 == 0 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 0};
  });
  const auto thumbnails = made({file.string()}, 64);
  ASSERT_EQ(thumbnails.size(), 1u);
  const Jpeg jpeg = checked_jpeg(thumbnails[0]);
  ASSERT_EQ(jpeg.width * jpeg.height, 64);
  for (int i = 0; i < 64; ++i) {
    EXPECT_NEAR(jpeg.rgb[i * 3], 128, 8) << i;
    EXPECT_NEAR(jpeg.rgb[i * 3 + 1], 0, 8) << i;
    EXPECT_NEAR(jpeg.rgb[i * 3 + 2], 128, 8) << i;
  }
}

TEST_F(Thumbnails, TheColourUnderATransparentPixelStays) {
  const fs::path file = pictures() / "clear.png";
  save_picture(file, "png", 8, 8, true, [](int, int) { return Rgba{10, 200, 30, 0}; });
  const auto thumbnails = made({file.string()}, 64);
  ASSERT_EQ(thumbnails.size(), 1u);
  const Jpeg jpeg = checked_jpeg(thumbnails[0]);
  EXPECT_NEAR(jpeg.rgb[0], 10, 6);
  EXPECT_NEAR(jpeg.rgb[1], 200, 6);
  EXPECT_NEAR(jpeg.rgb[2], 30, 6);
}

TEST_F(Thumbnails, SkippedPathsLeaveNoEntryAndNoFailure) {
  const fs::path good = pictures() / "good.png";
  save_picture(good, "png", 4, 4, false);
  // By extension only: the content is never looked at to find the format.
  save_picture(pictures() / "png-inside.jpg", "png", 4, 4, false);
  save_picture(pictures() / "icon.ico", "ico", 16, 16, true);
  fs::copy_file(good, pictures() / "picture.webp");
  fs::copy_file(good, pictures() / "no-extension");
  write_file(pictures() / "empty.png", "");
  write_file(pictures() / "broken.png", "not a picture");
  fs::create_directory(pictures() / "folder.png");
  // Outside the folder, by a link, by "..", and by a sibling whose name only
  // begins like it.
  const fs::path outside = home.outside() / "outside.png";
  fs::copy_file(good, outside);
  fs::create_symlink(outside, pictures() / "link-out.png");
  const fs::path sibling = home.root() / "com.tollerby.quillory-old" / "sibling.png";
  fs::create_directories(sibling.parent_path());
  fs::copy_file(good, sibling);

  const std::vector<std::string> paths = {
      (pictures() / "png-inside.jpg").string(),
      (pictures() / "icon.ico").string(),
      (pictures() / "picture.webp").string(),
      (pictures() / "no-extension").string(),
      (pictures() / "empty.png").string(),
      (pictures() / "broken.png").string(),
      (pictures() / "folder.png").string(),
      (pictures() / "missing.png").string(),
      outside.string(),
      (pictures() / "link-out.png").string(),
      (home.app_folder() / ".." / "outside" / "outside.png").string(),
      sibling.string(),
      "",
      good.string(),
  };
  const auto thumbnails = made(paths, 64);
  ASSERT_EQ(thumbnails.size(), 1u);
  EXPECT_EQ(thumbnails[0].name, "good.png");
}

TEST_F(Thumbnails, SourcePathIsCanonicalAndTheSameFileTwiceGivesTwoEntries) {
  const fs::path real = pictures() / "Sun.PNG";
  save_picture(real, "png", 6, 3, false);
  fs::create_directory_symlink(pictures(), home.app_folder() / "shortcut");
  const std::string roundabout = (home.app_folder() / "shortcut" / "." / "Sun.PNG").string();
  const auto thumbnails = made({roundabout, real.string()}, 100);
  ASSERT_EQ(thumbnails.size(), 2u);
  EXPECT_EQ(thumbnails[0], thumbnails[1]);
  EXPECT_EQ(thumbnails[0].sourcePath, fs::canonical(real).string());
  EXPECT_EQ(thumbnails[0].name, "Sun.PNG");
  EXPECT_EQ(thumbnails[0].width, 100u);
  EXPECT_EQ(thumbnails[0].height, 50u);
}

TEST_F(Thumbnails, TheFileSizeLimitComesFromTheMetadata) {
  // TIFF finds its pictures by offsets, so zeros after them change nothing.
  const fs::path exact = pictures() / "exact.tiff";
  save_picture(exact, "tiff", 8, 8, false);
  const fs::path over = pictures() / "over.tiff";
  fs::copy_file(exact, over);
  fs::resize_file(exact, kThumbnailFileLimit);
  fs::resize_file(over, kThumbnailFileLimit + 1);
  const auto thumbnails = made({exact.string(), over.string()}, 64);
  ASSERT_EQ(thumbnails.size(), 1u);
  EXPECT_EQ(thumbnails[0].name, "exact.tiff");
}

TEST_F(Thumbnails, PixelLimitRefusesFromTheHeader) {
  // 16384 × 8192 RGBA pixels take 512 MiB exactly; one more row is too many.
  write_file(pictures() / "limit.png", png_header_only(16384, 8192));
  write_file(pictures() / "over.png", png_header_only(16384, 8193));
  EXPECT_EQ(decode_picture(pictures() / "limit.png", PictureFormat::kPng).error(),
            DecodeFailure::kUnreadable);  // allowed, then short of pixels
  EXPECT_EQ(decode_picture(pictures() / "over.png", PictureFormat::kPng).error(),
            DecodeFailure::kTooLarge);
}

TEST_F(Thumbnails, AnEmptyListNeedsTheFolderToExist) {
  EXPECT_EQ(made({}, 64), std::vector<Thumbnail>{});
  fs::remove_all(home.app_folder());
  EXPECT_EQ(make({}, 64).error(),
            "Could not resolve the app folder: No such file or directory (os error 2)");
  home.forget();
  EXPECT_EQ(make({}, 64).error(), "Could not resolve the app folder: unknown path");
}

TEST(ThumbnailsJson, CompactKeysInOrder) {
  const std::vector<Thumbnail> thumbnails = {{"/a/b \"c\".png", "b \"c\".png", "data:x", 240, 160},
                                             {"/d.gif", "d.gif", "data:y", 1, 64}};
  EXPECT_EQ(thumbnails_json(thumbnails),
            R"([{"sourcePath":"/a/b \"c\".png","name":"b \"c\".png","dataUrl":"data:x","width":240,)"
            R"("height":160},{"sourcePath":"/d.gif","name":"d.gif","dataUrl":"data:y","width":1,)"
            R"("height":64}])");
  EXPECT_EQ(thumbnails_json({}), "[]");
  // A name that is not UTF-8 crosses as the page's lone surrogates.
  const std::vector<Thumbnail> latin1 = {{"/d\xE4/f\xFC.png", "f\xFC.png", "data:z", 2, 3}};
  EXPECT_EQ(thumbnails_json(latin1),
            R"([{"sourcePath":"/d\udce4/f\udcfc.png","name":"f\udcfc.png","dataUrl":"data:z",)"
            R"("width":2,"height":3}])");
}

}  // namespace
}  // namespace quillory::shell
