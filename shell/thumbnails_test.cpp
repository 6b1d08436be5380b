/*
 * Tests for thumbnail making and for the size limits of picture decoding. Each test writes
 * pictures into the fixture's exports folder, either through GdkPixbuf's savers or as byte strings
 * assembled here for GIF, PNG, JPEG, BMP and TIFF. It then calls make_thumbnails, make_thumbnail,
 * decode_picture or judge_picture_header and checks the result. checked_jpeg decodes a thumbnail's
 * data URL with TurboJPEG and checks the rules every thumbnail shares: baseline, 4:4:4, fixed
 * quantisation and the reported size. Parameterised suites cover each format's fitted size, the
 * decoded-size limit for each stored colour type and depth, and cut-off JPEGs. Free tests cover
 * edge clamping and the JSON encoding.
 */
#include "shell/thumbnails.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <zlib.h>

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

// One pixel's 8-bit channels as a Painter returns them; save_picture writes a only when the
// picture has an alpha channel.
struct Rgba {
  std::uint8_t r, g, b, a;
};
using Painter = std::function<Rgba(int x, int y)>;

// The default painter: the casts wrap each channel modulo 256, so x = 40 gives red 280 − 256 = 24,
// while blue and alpha stay at 90 and 255.
Rgba gradient(int x, int y) {
  return {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5), 90, 255};
}

// Saves a picture painted pixel by pixel with GdkPixbuf's own savers.
void save_picture(const fs::path& path, const char* type, int width, int height, bool alpha,
                  const Painter& paint = gradient) {
  // 8 bits per sample in RGB, and alpha chooses 3 or 4 channels. An ASSERT inside this void helper
  // returns only from the helper, so the calling test goes on after a failure.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
  ASSERT_NE(pixbuf, nullptr);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guint8* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgba c = paint(x, y);
      // Rows can be padded beyond width × channels, so each row starts at y × stride and not at y
      // × width × channels.
      guint8* p = pixels + y * stride + x * channels;
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      // The fourth byte exists only when the pixbuf was made with alpha.
      if (alpha) p[3] = c.a;
    }
  }
  GError* error = nullptr;
  // The option list holds only its nullptr terminator, so each saver runs with its default
  // settings.
  const gboolean saved = gdk_pixbuf_save(pixbuf, path.c_str(), type, &error, nullptr);
  // The pixbuf is released before the assertion, so a failed save still frees it before the helper
  // returns.
  g_object_unref(pixbuf);
  ASSERT_TRUE(saved) << (error ? error->message : "");
}

// A GIF with a four-colour palette. Each pair of pixels follows a clear
// code, so every code stays three bits wide and no compression is needed.
std::string gif_bytes(std::uint16_t width, std::uint16_t height) {
  // Signature, then the logical screen width and height, each written little-endian by u16.
  std::string gif = "GIF89a";
  // Appends v as two bytes, low byte first: 300 becomes 0x2C then 0x01.
  const auto u16 = [&gif](std::uint16_t v) {
    gif += static_cast<char>(v & 0xff);
    gif += static_cast<char>(v >> 8);
  };
  u16(width);
  u16(height);
  gif += "\xF1";  // global colour table of 4 entries
  gif += std::string("\0\0", 2);
  // Four three-byte entries, 12 bytes in all. The explicit lengths keep the embedded zero bytes,
  // where a C string would stop.
  gif += std::string("\xFF\x00\x00" "\x00\xFF\x00" "\x00\x00\xFF" "\xFF\xFF\xFF", 12);
  // The image descriptor places one image at 0,0 that covers the whole logical screen.
  gif += ",";
  u16(0);
  u16(0);
  u16(width);
  u16(height);
  // A zero packed byte gives the image no local colour table.
  gif += std::string(1, '\0');
  gif += std::string(1, '\x02');  // minimum code size

  std::vector<unsigned> codes;
  // width is widened to unsigned first so that the product is not computed in int, where 65535 ×
  // 65535 would overflow.
  const unsigned pixels = unsigned{width} * height;
  for (unsigned i = 0; i < pixels; ++i) {
    // For three pixels the code stream becomes 4, p0, p1, 4, p2, then the end code 5.
    if (i % 2 == 0) codes.push_back(4);  // clear
    // The palette index comes in 4×4 blocks as (x/4 + y/4) mod 4. The pixel at x 5, y 9 gets (1 +
    // 2) % 4 = 3.
    codes.push_back(((i % width) / 4 + (i / width) / 4) % 4);
  }
  codes.push_back(5);  // end
  std::string data;
  // Codes are packed least significant bit first, 3 bits each. Code 4 followed by code 1 gives 4 |
  // (1 << 3) = 12 over 6 bits, and a byte is written only once 8 bits are gathered.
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
  // Fewer than 8 leftover bits go out as one last byte, zero-padded above them.
  if (count > 0) data += static_cast<char>(bits & 0xff);
  // The data is split into sub-blocks of at most 255 bytes, each led by its length byte. 600 bytes
  // become blocks of 255, 255 and 90.
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::string block = data.substr(at, 255);
    gif += static_cast<char>(block.size());
    gif += block;
  }
  // A zero-length sub-block ends the image data, and ';' ends the file.
  gif += std::string(1, '\0');
  gif += ";";
  return gif;
}

// Four bytes, most significant first, as PNG and JPEG lengths need: 0x01020304 gives 01 02 03 04.
std::string be32(std::uint32_t v) {
  return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 8), static_cast<char>(v)};
}

// Only the low 16 bits are kept, low byte first; higher bits are dropped.
std::string le16(std::uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
}

// 0x12345678 gives 78 56 34 12.
std::string le32(std::uint32_t v) { return le16(v & 0xffff) + le16(v >> 16); }

// What a PNG stores: colour type 0 grey, 2 RGB, 3 palette, 4 grey and
// alpha, 6 RGBA; tRNS adds transparency apart from the pixels.
struct PngLayout {
  int depth = 8;
  // The defaults, 8-bit RGBA without tRNS, are what png_header_only produces.
  int colour_type = 6;
  bool transparency = false;
};

// A PNG of flat rows. Without `complete` it declares its size and ends
// where its pixel data begins.
std::string png_file(std::uint32_t width, std::uint32_t height, PngLayout layout = {},
                     bool complete = false) {
  // The length counts the data only, while the CRC covers type and data, so a decoder accepts each
  // chunk.
  const auto chunk = [](const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return be32(static_cast<std::uint32_t>(data.size())) + body +
           be32(static_cast<std::uint32_t>(crc));
  };
  // After the signature, IHDR holds width, height, depth and colour type, then three zero bytes
  // for compression, filter and interlace method.
  std::string png = "\x89PNG\r\n\x1a\n" +
                    chunk("IHDR", be32(width) + be32(height) +
                                      std::string{static_cast<char>(layout.depth),
                                                  static_cast<char>(layout.colour_type), 0, 0, 0});
  if (layout.colour_type == 3) {
    std::string palette;
    // 1 << depth entries of 3 bytes each: depth 2 gives a 12-byte PLTE. i * 40 wraps inside char.
    for (int i = 0; i < (1 << layout.depth); ++i) palette += std::string{char(i * 40), char(i), 90};
    png += chunk("PLTE", palette);
  }
  if (layout.transparency) {
    // The tRNS size follows the colour type: 2 bytes for grey, 6 for RGB, and otherwise one byte,
    // the alpha of the first palette entry.
    png += chunk("tRNS", layout.colour_type == 0   ? std::string(2, '\0')
                         : layout.colour_type == 2 ? std::string(6, '\0')
                                                   : std::string(1, '\0'));
  }
  if (!complete) return png + chunk("IDAT", "");  // the decoder reports the size here
  // Samples per pixel indexed by colour type. Indices 1 and 5 are not PNG colour types and hold 0.
  const int samples[] = {1, 0, 3, 1, 2, 0, 4};
  // Bits per row are rounded up to whole bytes. Width 12 at 1-bit grey gives (12 + 7) / 8 = 2
  // bytes; 16-bit RGBA gives 12 × 4 × 16 / 8 = 96.
  const std::size_t row_bytes =
      (std::size_t{width} * samples[layout.colour_type] * layout.depth + 7) / 8;
  std::string raw;
  for (std::uint32_t y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    // Bytes alternate between 0x55 and 0, and the pattern shifts by one on each row.
    for (std::size_t i = 0; i < row_bytes; ++i) raw += static_cast<char>((i + y) % 2 ? 0x55 : 0);
  }
  // compressBound gives the worst-case size. compress writes the real size back into packed_size,
  // and resize trims the buffer to it.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
           reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  packed.resize(packed_size);
  return png + chunk("IDAT", packed) + chunk("IEND", "");
}

// A PNG that declares its size and ends where its pixel data begins.
std::string png_header_only(std::uint32_t width, std::uint32_t height) {
  // The default layout: 8-bit RGBA, cut before any pixel data.
  return png_file(width, height);
}

// The start of a JPEG up to its frame header: quantisation table, then the
// frame with `components` components of 8 bits.
std::string jpeg_header_only(std::uint32_t width, std::uint32_t height, int components) {
  std::string jpeg = "\xFF\xD8";
  // DQT length 0x43 = 67 = 2 length bytes + 1 table byte + 64 entries. Every entry is 1.
  jpeg += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
  jpeg += std::string("\xFF\xC0", 2);
  // SOF0 length is 8 plus 3 per component, 17 for three. Precision 8 comes first, then height
  // before width, each big-endian in 16 bits, so sizes above 65535 lose their high bits.
  jpeg += std::string{0, static_cast<char>(8 + 3 * components), 8, static_cast<char>(height >> 8),
                      static_cast<char>(height), static_cast<char>(width >> 8),
                      static_cast<char>(width), static_cast<char>(components)};
  // Each component: id c, sampling byte 0x11, quantisation table 0.
  for (int c = 1; c <= components; ++c) jpeg += std::string{static_cast<char>(c), 0x11, 0};
  return jpeg;
}

// A small complete JPEG with 1 (grey), 3 (YCbCr) or 4 (CMYK) components.
std::string jpeg_file(int components, int width = 16, int height = 16) {
  // Three components take RGB input, which the compressor stores as a YCbCr JPEG.
  const int format = components == 1 ? TJPF_GRAY : components == 4 ? TJPF_CMYK : TJPF_RGB;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * components);
  // Sample bytes wrap modulo 256, so every picture has varying content.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 13);
  tjhandle handle = tjInitCompress();
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  // Pitch 0 means tightly packed rows. Grey uses TJSAMP_GRAY and the others 4:4:4, at quality 90.
  // tjCompress2 allocates bytes, which tjFree releases after the copy.
  tjCompress2(handle, pixels.data(), width, 0, height, format, &bytes, &size,
              components == 1 ? TJSAMP_GRAY : TJSAMP_444, 90, 0);
  std::string jpeg(reinterpret_cast<const char*>(bytes), size);
  tjFree(bytes);
  tjDestroy(handle);
  return jpeg;
}

std::string gif_header_only(std::uint32_t width, std::uint32_t height) {
  // The three zero bytes end the screen descriptor without a global colour table, and the file
  // stops there.
  return "GIF89a" + le16(width) + le16(height) + std::string(3, '\0');
}

// An uncompressed BMP, bottom-up, of 8 (a grey palette), 24 or 32 bits.
// Without `complete` it ends after its headers.
std::string bmp_file(std::uint32_t width, std::uint32_t height, int bits, bool complete = false) {
  // Only 8 bits gets a palette: 256 four-byte entries, 1024 bytes.
  const std::uint32_t palette = bits == 8 ? 256 * 4 : 0;
  // Rows are padded to a multiple of 4 bytes. Width 10 at 24 bits gives 30, rounded to 32; width
  // 12 at 8 bits stays 12.
  const std::uint32_t row = (width * bits / 8 + 3) / 4 * 4;
  // 14-byte file header plus 40-byte info header plus palette, so an 8-bit file's pixels start at
  // 1078.
  const std::uint32_t offset = 14 + 40 + palette;
  std::string bmp = "BM" + le32(offset + row * height) + le32(0) + le32(offset);
  // A positive height makes the rows bottom-up. Compression 0 stores plain pixels, and the
  // colours-used field is 256 only for the palette case.
  bmp += le32(40) + le32(width) + le32(height) + le16(1) + le16(bits) + le32(0) +
         le32(row * height) + le32(2835) + le32(2835) + le32(bits == 8 ? 256 : 0) + le32(0);
  if (!complete) return bmp;
  // Entry i repeats i in its three colour bytes and adds a zero byte, giving a grey ramp.
  for (std::uint32_t i = 0; i < palette / 4; ++i) {
    bmp += std::string{char(i), char(i), char(i), 0};
  }
  for (std::uint32_t y = 0; y < height; ++y) {
    // Each row is written with its padding included, and its bytes run (i × 7 + y) modulo 256.
    for (std::uint32_t i = 0; i < row; ++i) bmp += static_cast<char>((i * 7 + y) & 0xff);
  }
  return bmp;
}

// A TIFF directory declaring a picture whose strips are missing.
// Photometric 1 is grey, 2 RGB, 3 palette.
std::string tiff_header_only(std::uint32_t width, std::uint32_t height, int bits, int samples,
                             int photometric) {
  // One 12-byte directory entry: tag, field type, value count, and a value or offset.
  struct Entry {
    std::uint32_t tag, type, count, value;
  };
  // Bits per sample for more than two samples lie after the directory.
  const std::vector<Entry> entries = {
      {256, 4, 1, width},
      {257, 4, 1, height},
      {258, 3, static_cast<std::uint32_t>(samples),
       samples > 2 ? 8 + 2 + 6 * 12 + 4 : static_cast<std::uint32_t>(bits)},
      {259, 3, 1, 1},
      {262, 3, 1, static_cast<std::uint32_t>(photometric)},
      {277, 3, 1, static_cast<std::uint32_t>(samples)},
  };
  // Little-endian header with the first directory at offset 8. For more than two samples the
  // bits-per-sample entry points at 8 header + 2 count + 6 × 12 entries + 4 next-offset = 86,
  // where the list is appended.
  std::string tiff =
      std::string("II*\0", 4) + le32(8) + le16(static_cast<std::uint32_t>(entries.size()));
  for (const Entry& e : entries) {
    tiff += le16(e.tag) + le16(e.type) + le32(e.count);
    // A type 3 value is 16 bits, left-justified in the 4-byte field and padded with zero; a type 4
    // value fills all 4 bytes.
    tiff += e.type == 3 ? le16(e.value) + le16(0) : le32(e.value);
  }
  // A next-directory offset of 0 makes this the only directory. No strip entries exist, so the
  // pixels are absent.
  tiff += le32(0);
  // One 16-bit bits value per sample, written right after the directory at offset 86.
  for (int s = 0; s < samples; ++s) tiff += le16(static_cast<std::uint32_t>(bits));
  return tiff;
}

std::string base64_decoded(std::string_view text) {
  gsize size = 0;
  // std::string(text) makes the NUL-terminated copy that g_base64_decode needs. The decoded bytes
  // are copied into result before g_free.
  guchar* bytes = g_base64_decode(std::string(text).c_str(), &size);
  std::string result(reinterpret_cast<const char*>(bytes), size);
  g_free(bytes);
  return result;
}

struct Jpeg {
  // subsampling stays −1 and rgb stays empty when the header cannot be read, so checks against
  // them fail visibly.
  int width = 0, height = 0, subsampling = -1;
  std::vector<unsigned char> rgb;
};

Jpeg decode_jpeg(const std::string& bytes) {
  Jpeg jpeg;
  tjhandle handle = tjInitDecompress();
  int colourspace = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // Only after a readable header is rgb sized width × height × 3 and filled as packed RGB rows
  // (pitch 0).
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
  // EXPECT rather than ASSERT records each failure and still returns a Jpeg for the caller's own
  // checks.
  const std::string prefix = "data:image/jpeg;base64,";
  EXPECT_TRUE(thumbnail.dataUrl.starts_with(prefix));
  const std::string base64 = thumbnail.dataUrl.substr(prefix.size());
  // Only the standard base64 alphabet and '=' are allowed, so URL-safe characters, whitespace and
  // line breaks all fail.
  EXPECT_EQ(base64.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
  // A length that is a multiple of 4 means the text carries its padding.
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
    // Marker 2 bytes, length 2 bytes, table byte 1, so dqt + 5 is the first entry of the first
    // table.
    EXPECT_EQ(bytes[dqt + 5], 9);
    // The search resumes past the first marker, so a second DQT segment must hold the second
    // table.
    const std::size_t second = bytes.find("\xFF\xDB", dqt + 2);
    EXPECT_NE(second, std::string::npos);
    if (second != std::string::npos) {
      EXPECT_EQ(bytes[second + 5], 10);
    }
  }
  Jpeg jpeg = decode_jpeg(bytes);
  // 4:4:4 means full-resolution chroma. The decoded size must also equal the width and height the
  // thumbnail reports.
  EXPECT_EQ(jpeg.subsampling, TJSAMP_444);
  EXPECT_EQ(jpeg.width, static_cast<int>(thumbnail.width));
  EXPECT_EQ(jpeg.height, static_cast<int>(thumbnail.height));
  return jpeg;
}

class Thumbnails : public ::testing::Test {
 protected:
  // Every test starts with the exports folder in place under home.working().
  Thumbnails() { fs::create_directories(pictures()); }
  fs::path pictures() const { return home.working() / "exports"; }
  std::expected<std::vector<Thumbnail>, std::string> make(const std::vector<std::string>& paths,
                                                          std::uint32_t max_edge) {
    // Every call shares the fixture's one resolver member.
    return make_thumbnails(paths, max_edge, resolver);
  }
  // Expects success and logs the error otherwise. On failure it returns an empty vector, so the
  // size assertions that follow fail rather than crash.
  std::vector<Thumbnail> made(const std::vector<std::string>& paths, std::uint32_t max_edge) {
    auto result = make(paths, max_edge);
    EXPECT_TRUE(result.has_value()) << result.error();
    return result.value_or(std::vector<Thumbnail>{});
  }

  testing::AppDataHome home;
  XdgAppDataResolver resolver;
};

// width and height are the written picture, max_edge is the size asked for, and thumb_width and
// thumb_height are the expected result.
struct FormatCase {
  const char* file;
  const char* saver;  // null: the GIF writer above
  int width, height;
  std::uint32_t max_edge;
  std::uint32_t thumb_width, thumb_height;
};

// gtest names each instance by its file in test output.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.file; }

class ThumbnailFormats : public Thumbnails, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ThumbnailFormats, RealFilesGiveBaselineJpegsOfTheFittedSize) {
  const FormatCase& c = GetParam();
  const fs::path file = pictures() / c.file;
  // Every saved picture here is opaque; GIFs come from gif_bytes.
  if (c.saver != nullptr) {
    save_picture(file, c.saver, c.width, c.height, false);
  } else {
    write_file(file, gif_bytes(static_cast<std::uint16_t>(c.width),
                               static_cast<std::uint16_t>(c.height)));
  }
  const auto thumbnails = made({file.string()}, c.max_edge);
  ASSERT_EQ(thumbnails.size(), 1u);
  const Thumbnail& thumbnail = thumbnails[0];
  // sourcePath must be the canonical path, and name the file name exactly as written, case
  // included.
  EXPECT_EQ(thumbnail.sourcePath, fs::canonical(file).string());
  EXPECT_EQ(thumbnail.name, c.file);
  EXPECT_EQ(thumbnail.width, c.thumb_width);
  EXPECT_EQ(thumbnail.height, c.thumb_height);
  checked_jpeg(thumbnail);
}

// The cases fit the longer side to the clamped edge and scale the other: 300×200 at 240 gives
// 240×160, 1000×333 at 100 gives 100×33, 5000×1 at 64 keeps height 1, 10×10 grows to 240×240, edge
// 0 clamps to 64 so 20×40 gives 32×64, and 401 clamps to 400. Upper-case .PNG and .TIF must be
// accepted.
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

// Every request below 64 rises to 64, and anything above 400 falls to 400, including 4294967295,
// the largest uint32.
TEST(ThumbnailEdge, ClampedTo64Through400) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {0, 64}, {1, 64}, {64, 64}, {65, 65}, {240, 240}, {400, 400}, {401, 400}, {4294967295u, 400}};
  for (const auto& [asked, edge] : cases) EXPECT_EQ(thumbnail_edge(asked), edge) << asked;
}

TEST_F(Thumbnails, ColoursAreAveragedWithoutWeightingByAlpha) {
  // Opaque red and fully transparent blue columns; each thumbnail pixel
  // covers two of each. Weighting by alpha would give red.
  const fs::path file = pictures() / "stripes.png";
  // 128×2 at edge 64 gives a 64×1 thumbnail, so each thumbnail pixel comes from 2 columns × 2
  // rows.
  save_picture(file, "png", 128, 2, true, [](int x, int) {
    return x % 2 == 0 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 0};
  });
  const auto thumbnails = made({file.string()}, 64);
  ASSERT_EQ(thumbnails.size(), 1u);
  const Jpeg jpeg = checked_jpeg(thumbnails[0]);
  ASSERT_EQ(jpeg.width * jpeg.height, 64);
  for (int i = 0; i < 64; ++i) {
    // Plain averaging gives (255 + 0) / 2 ≈ 128 for red and for blue. The tolerance of 8 absorbs
    // JPEG loss.
    EXPECT_NEAR(jpeg.rgb[i * 3], 128, 8) << i;
    EXPECT_NEAR(jpeg.rgb[i * 3 + 1], 0, 8) << i;
    EXPECT_NEAR(jpeg.rgb[i * 3 + 2], 128, 8) << i;
  }
}

TEST_F(Thumbnails, TheColourUnderATransparentPixelStays) {
  const fs::path file = pictures() / "clear.png";
  // Every pixel has alpha 0. The 8×8 picture grows to 64×64, and only the first pixel is checked,
  // within 6.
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
  // The copies keep PNG content, so only their extensions decide whether they are skipped.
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

  // good.png comes last, so none of the skipped entries before it, the empty path included, may
  // end the run or make it fail.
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
  // A directory link inside the app folder points at exports. The roundabout path goes through it
  // and through ".", and canonicalises to real.
  fs::create_directory_symlink(pictures(), home.app_folder() / "shortcut");
  const std::string roundabout = (home.app_folder() / "shortcut" / "." / "Sun.PNG").string();
  const auto thumbnails = made({roundabout, real.string()}, 100);
  ASSERT_EQ(thumbnails.size(), 2u);
  // The same file twice gives two equal entries, so duplicates are not merged. 6×3 at edge 100
  // gives 100×50.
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
  // A size of exactly kThumbnailFileLimit is accepted and one byte more is refused, so the limit
  // is inclusive.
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
  // Both declare 8-bit RGBA, so 4 bytes per pixel are counted.
  EXPECT_EQ(decode_picture(pictures() / "limit.png", PictureFormat::kPng).error(),
            DecodeFailure::kUnreadable);  // allowed, then short of pixels
  EXPECT_EQ(decode_picture(pictures() / "over.png", PictureFormat::kPng).error(),
            DecodeFailure::kTooLarge);
}

using Writer = std::function<void(const fs::path&)>;

// The returned writer owns the bytes moved into it and can be called after the caller's string is
// gone.
Writer bytes_of(std::string bytes) {
  return [bytes = std::move(bytes)](const fs::path& path) { write_file(path, bytes); };
}

struct DepthCase {
  const char* label;
  const char* extension;
  PictureFormat format;
  std::uint32_t bytes_per_pixel;  // as the file stores it, decoded
  // A file declaring width x height and cut after its header.
  std::function<std::string(std::uint32_t width, std::uint32_t height)> declared;
  Writer small;  // a small complete picture of the kind; null: none made here
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.label; }

class DecodedSizeLimit : public Thumbnails, public ::testing::WithParamInterface<DepthCase> {};

// 16384 pixels wide, as many rows as fit into the limit, then one more. The
// files stop after their headers: the side that fits is judged from the
// header alone, since the decoder would allocate all of it.
TEST_P(DecodedSizeLimit, CountsTheColourTypeAndDepthTheFileStores) {
  const DepthCase& c = GetParam();
  const std::string extension = c.extension;
  // Decoding a small complete picture first shows that the refusals below come from size, not from
  // a decoder that rejects this kind of file altogether.
  if (c.small) {
    const fs::path small = pictures() / ("small." + extension);
    c.small(small);
    EXPECT_TRUE(make_thumbnail(fs::canonical(small), 64).has_value()) << "a small one decodes";
  }
  constexpr std::uint32_t kWidth = 16384;
  // The division floors, so rows × width × bytes_per_pixel stays within kDecodedPixelLimit and one
  // more row goes past it. kWidth × bytes_per_pixel is at most 131072.
  const auto rows = static_cast<std::uint32_t>(kDecodedPixelLimit / (kWidth * c.bytes_per_pixel));
  const fs::path fits = pictures() / ("fits." + extension);
  const fs::path over = pictures() / ("over." + extension);
  write_file(fits, c.declared(kWidth, rows));
  write_file(over, c.declared(kWidth, rows + 1));
  // judge_picture_header reads only the header and reports the stored width, height and bytes per
  // pixel.
  const auto at_limit = judge_picture_header(fits, c.format);
  ASSERT_TRUE(at_limit.has_value()) << "refused at the limit";
  EXPECT_EQ(at_limit->bytes_per_pixel, c.bytes_per_pixel);
  EXPECT_EQ(at_limit->width, kWidth);
  EXPECT_EQ(at_limit->height, rows);
  // Past the limit, both the header judge and a full decode answer kTooLarge.
  EXPECT_EQ(judge_picture_header(over, c.format).error(), DecodeFailure::kTooLarge);
  const auto past_limit = decode_picture(over, c.format);
  ASSERT_FALSE(past_limit.has_value());
  EXPECT_EQ(past_limit.error(), DecodeFailure::kTooLarge) << "let through past the limit";
}

// The layout is captured by value for the declared files. The small file is a complete 12×7
// picture of the same layout.
DepthCase png_case(const char* label, PngLayout layout, std::uint32_t bytes_per_pixel) {
  return {label, "png", PictureFormat::kPng, bytes_per_pixel,
          [layout](std::uint32_t w, std::uint32_t h) { return png_file(w, h, layout); },
          bytes_of(png_file(12, 7, layout, true))};
}

// For JPEG the bytes per pixel equal the component count.
DepthCase jpeg_case(const char* label, int components) {
  return {label, "jpg", PictureFormat::kJpeg, static_cast<std::uint32_t>(components),
          [components](std::uint32_t w, std::uint32_t h) {
            return jpeg_header_only(w, h, components);
          },
          bytes_of(jpeg_file(components))};
}

DepthCase bmp_case(const char* label, int bits, std::uint32_t bytes_per_pixel) {
  return {label, "bmp", PictureFormat::kBmp, bytes_per_pixel,
          [bits](std::uint32_t w, std::uint32_t h) { return bmp_file(w, h, bits); },
          bytes_of(bmp_file(12, 7, bits, true))};
}

// small defaults to nullptr, so most TIFF cases skip the small-picture decode.
DepthCase tiff_case(const char* label, int bits, int samples, int photometric,
                    std::uint32_t bytes_per_pixel, Writer small = nullptr) {
  return {label, "tiff", PictureFormat::kTiff, bytes_per_pixel,
          [=](std::uint32_t w, std::uint32_t h) {
            return tiff_header_only(w, h, bits, samples, photometric);
          },
          std::move(small)};
}

// The expected counts follow one rule. Sub-byte grey counts as 1 byte and 16 bits doubles it; tRNS
// adds an alpha channel (8-bit grey 2, 16-bit RGB 8); a palette expands to 3, or 4 with tRNS. JPEG
// counts one per component, GIF always 4, BMP 8-bit 3, and TIFF palette 3.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DecodedSizeLimit,
    ::testing::Values(
        png_case("PNG grey 1-bit", {1, 0}, 1), png_case("PNG grey 2-bit", {2, 0}, 1),
        png_case("PNG grey 4-bit", {4, 0}, 1), png_case("PNG grey 8-bit", {8, 0}, 1),
        png_case("PNG grey 16-bit", {16, 0}, 2),
        png_case("PNG grey 8-bit with tRNS", {8, 0, true}, 2),
        png_case("PNG grey 16-bit with tRNS", {16, 0, true}, 4),
        png_case("PNG RGB 8-bit", {8, 2}, 3), png_case("PNG RGB 16-bit", {16, 2}, 6),
        png_case("PNG RGB 8-bit with tRNS", {8, 2, true}, 4),
        png_case("PNG RGB 16-bit with tRNS", {16, 2, true}, 8),
        png_case("PNG palette 1-bit", {1, 3}, 3), png_case("PNG palette 2-bit", {2, 3}, 3),
        png_case("PNG palette 4-bit", {4, 3}, 3), png_case("PNG palette 8-bit", {8, 3}, 3),
        png_case("PNG palette 8-bit with tRNS", {8, 3, true}, 4),
        png_case("PNG grey and alpha 8-bit", {8, 4}, 2),
        png_case("PNG grey and alpha 16-bit", {16, 4}, 4),
        png_case("PNG RGBA 8-bit", {8, 6}, 4), png_case("PNG RGBA 16-bit", {16, 6}, 8),
        jpeg_case("JPEG grey", 1), jpeg_case("JPEG YCbCr", 3), jpeg_case("JPEG CMYK", 4),
        DepthCase{"GIF", "gif", PictureFormat::kGif, 4, gif_header_only,
                  bytes_of(gif_bytes(30, 20))},
        bmp_case("BMP 8-bit palette", 8, 3), bmp_case("BMP 24-bit", 24, 3),
        bmp_case("BMP 32-bit", 32, 4),
        tiff_case("TIFF grey 8-bit", 8, 1, 1, 1), tiff_case("TIFF grey 16-bit", 16, 1, 1, 2),
        tiff_case("TIFF RGB 8-bit", 8, 3, 2, 3,
                  [](const fs::path& p) { save_picture(p, "tiff", 12, 7, false); }),
        tiff_case("TIFF RGB 16-bit", 16, 3, 2, 6),
        tiff_case("TIFF RGBA 8-bit", 8, 4, 2, 4,
                  [](const fs::path& p) { save_picture(p, "tiff", 12, 7, true); }),
        tiff_case("TIFF RGBA 16-bit", 16, 4, 2, 8), tiff_case("TIFF palette 8-bit", 8, 1, 3, 3)));

// deep.png has fewer pixels, 81 million against 144 million, yet it is refused. Its 8 bytes per
// pixel give 648,000,000 bytes, against 432,000,000 at 3 bytes for rgb.png.
TEST_F(Thumbnails, ThePixelsStoredDecideNotTheMostAFormatCouldHold) {
  // 432 MB as 8-bit RGB: within the limit.
  write_file(pictures() / "rgb.png", png_file(12000, 12000, {8, 2}));
  EXPECT_TRUE(judge_picture_header(pictures() / "rgb.png", PictureFormat::kPng).has_value());
  // 648 MB as 16-bit RGBA: past it.
  write_file(pictures() / "deep.png", png_file(9000, 9000, {16, 6}));
  EXPECT_EQ(decode_picture(pictures() / "deep.png", PictureFormat::kPng).error(),
            DecodeFailure::kTooLarge);
}

// The frame header of `jpeg` made to claim width x height.
std::string claiming(std::string jpeg, std::uint32_t width, std::uint32_t height) {
  // From the SOF0 marker: 2 marker bytes, 2 length bytes, 1 precision byte, so height sits at +5
  // and +6 and width at +7 and +8, big-endian. The marker must be present.
  const std::size_t frame = jpeg.find("\xFF\xC0");
  jpeg[frame + 5] = static_cast<char>(height >> 8);
  jpeg[frame + 6] = static_cast<char>(height);
  jpeg[frame + 7] = static_cast<char>(width >> 8);
  jpeg[frame + 8] = static_cast<char>(width);
  return jpeg;
}

// count must not exceed bytes.size().
std::string without_last(std::string bytes, std::size_t count) {
  bytes.resize(bytes.size() - count);
  return bytes;
}

// An APP1 segment holding a whole small JPEG (as a camera's preview does)
// right after the start marker: its end marker is not the file's.
std::string with_embedded_preview(const std::string& jpeg) {
  // An 8×8 RGB preview. The length field counts its own 2 bytes, so a 300-byte preview gives 302,
  // stored big-endian.
  const std::string preview = jpeg_file(3, 8, 8);
  const auto length = static_cast<std::uint32_t>(preview.size() + 2);
  // The segment follows the first two bytes, the start marker, and the rest of the main JPEG
  // follows the preview.
  return jpeg.substr(0, 2) + "\xFF\xE1" +
         std::string{static_cast<char>(length >> 8), static_cast<char>(length)} + preview +
         jpeg.substr(2);
}

struct CutJpegCase {
  const char* label;
  std::function<std::string()> bytes;
  // Whether make_thumbnail is expected to succeed for these bytes.
  bool thumbnail;
};

void PrintTo(const CutJpegCase& c, std::ostream* os) { *os << c.label; }

class CutJpeg : public Thumbnails, public ::testing::WithParamInterface<CutJpegCase> {};

// A decoder fills the rows a cut-off JPEG lacks with grey; such a file fails
// to decode instead, before the size its header claims is ever allocated.
TEST_P(CutJpeg, IsLeftOutAsAPictureThatFailsToDecode) {
  const fs::path file = pictures() / "photo.jpg";
  write_file(file, GetParam().bytes());
  // make_thumbnail is given the canonical path, as the list entry point would produce.
  const auto thumbnail = make_thumbnail(fs::canonical(file), 64);
  EXPECT_EQ(thumbnail.has_value(), GetParam().thumbnail);
  if (!GetParam().thumbnail) {
    // Every failing case must be kUnreadable, including the one claiming 13000×13000.
    EXPECT_EQ(decode_picture(file, PictureFormat::kJpeg).error(), DecodeFailure::kUnreadable);
  }
}

// Trailing bytes after the end marker and a preview with its own end marker are accepted. Cutting
// only the final 2-byte end marker already fails, and a preview's end marker does not save a cut
// file.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutJpeg,
    ::testing::Values(
        CutJpegCase{"whole", [] { return jpeg_file(3, 64, 64); }, true},
        CutJpegCase{"whole, with bytes after its end",
                    [] { return jpeg_file(3, 64, 64) + "trailing"; }, true},
        CutJpegCase{"whole, with an embedded preview",
                    [] { return with_embedded_preview(jpeg_file(3, 64, 64)); }, true},
        CutJpegCase{"cut before its end", [] { return without_last(jpeg_file(3, 64, 64), 40); },
                    false},
        CutJpegCase{"cut after its scan data, before the end marker only",
                    [] { return without_last(jpeg_file(3, 64, 64), 2); }, false},
        CutJpegCase{"claiming 13000 x 13000, its data ending early",
                    [] { return without_last(claiming(jpeg_file(3, 64, 64), 13000, 13000), 40); },
                    false},
        CutJpegCase{"cut, the only end marker inside its embedded preview",
                    [] { return with_embedded_preview(without_last(jpeg_file(3, 64, 64), 40)); },
                    false}));

TEST_F(Thumbnails, AnEmptyListNeedsTheFolderToExist) {
  // With the folder present an empty list gives an empty vector. Once it is removed, even an empty
  // list fails with the ENOENT text, and after home.forget() with "unknown path".
  EXPECT_EQ(made({}, 64), std::vector<Thumbnail>{});
  fs::remove_all(home.app_folder());
  EXPECT_EQ(make({}, 64).error(),
            "Could not resolve the app folder: No such file or directory (os error 2)");
  home.forget();
  EXPECT_EQ(make({}, 64).error(), "Could not resolve the app folder: unknown path");
}

TEST(ThumbnailsJson, CompactKeysInOrder) {
  // Fields in order: sourcePath, name, dataUrl, width, height.
  const std::vector<Thumbnail> thumbnails = {{"/a/b \"c\".png", "b \"c\".png", "data:x", 240, 160},
                                             {"/d.gif", "d.gif", "data:y", 1, 64}};
  // Compact output with no spaces, keys in field order, and quotes escaped with a backslash.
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
