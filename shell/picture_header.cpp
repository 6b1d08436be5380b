#include "shell/picture_header.h"

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/jpeg_markers.h"

namespace quillory::shell {
namespace {

// `count` bytes at `offset`, or nothing when the file is shorter.
std::optional<std::string> bytes_at(std::istream& file, std::uint64_t offset, std::size_t count) {
  file.clear();
  file.seekg(static_cast<std::streamoff>(offset));
  std::string bytes(count, '\0');
  if (!file.read(bytes.data(), static_cast<std::streamsize>(count))) return std::nullopt;
  return bytes;
}

std::uint32_t byte(std::string_view b, std::size_t at) {
  return static_cast<unsigned char>(b[at]);
}
std::uint32_t be16(std::string_view b, std::size_t at) {
  return byte(b, at) << 8 | byte(b, at + 1);
}
std::uint32_t be32(std::string_view b, std::size_t at) {
  return be16(b, at) << 16 | be16(b, at + 2);
}
std::uint32_t le16(std::string_view b, std::size_t at) {
  return byte(b, at + 1) << 8 | byte(b, at);
}
std::uint32_t le32(std::string_view b, std::size_t at) {
  return le16(b, at + 2) << 16 | le16(b, at);
}

// Whole bytes per sample: one up to 8 bits, two up to 16, and so on.
std::uint32_t sample_bytes(std::uint32_t bits) { return bits <= 8 ? 1 : (bits + 7) / 8; }

std::optional<PictureHeader> png_header(std::istream& file) {
  const auto head = bytes_at(file, 0, 33);
  if (!head || !head->starts_with("\x89PNG\r\n\x1a\n") || head->substr(12, 4) != "IHDR") {
    return std::nullopt;
  }
  const std::uint32_t depth = byte(*head, 24);
  const std::uint32_t colour_type = byte(*head, 25);
  std::uint32_t channels = 0;
  switch (colour_type) {
    case 0: channels = 1; break;  // grey
    case 2: channels = 3; break;  // RGB
    case 3: channels = 3; break;  // palette of RGB entries
    case 4: channels = 2; break;  // grey and alpha
    case 6: channels = 4; break;  // RGBA
    default: return std::nullopt;
  }
  // Transparency stored apart from the pixels (tRNS, before the first IDAT)
  // becomes an alpha sample when decoded.
  bool transparency = false;
  for (std::uint64_t at = 33;;) {
    const auto chunk = bytes_at(file, at, 8);
    if (!chunk || chunk->substr(4) == "IDAT") break;
    if (chunk->substr(4) == "tRNS") transparency = true;
    at += 12 + std::uint64_t{be32(*chunk, 0)};
  }
  if (transparency && (colour_type == 0 || colour_type == 2 || colour_type == 3)) ++channels;
  // Palette entries are 8-bit whatever the depth of the indexes.
  const std::uint32_t bytes = colour_type == 3 ? 1 : sample_bytes(depth);
  return PictureHeader{be32(*head, 16), be32(*head, 20), channels * bytes};
}

std::optional<PictureHeader> jpeg_header(std::istream& file) {
  file.clear();
  file.seekg(0);
  JpegMarkerWalk walk;
  std::array<char, 4096> buffer;
  while (!walk.frame() && !walk.broken() && !walk.ended() && file) {
    file.read(buffer.data(), buffer.size());
    const auto got = static_cast<std::size_t>(file.gcount());
    if (got == 0) break;
    walk.feed({reinterpret_cast<const std::uint8_t*>(buffer.data()), got});
  }
  if (!walk.frame()) return std::nullopt;
  const JpegFrame& frame = *walk.frame();
  return PictureHeader{frame.width, frame.height,
                       frame.components * sample_bytes(frame.precision)};
}

// Frames are drawn over one another with transparency: always RGBA.
std::optional<PictureHeader> gif_header(std::istream& file) {
  const auto head = bytes_at(file, 0, 10);
  if (!head || (!head->starts_with("GIF87a") && !head->starts_with("GIF89a"))) return std::nullopt;
  return PictureHeader{le16(*head, 6), le16(*head, 8), 4};
}

std::optional<PictureHeader> bmp_header(std::istream& file) {
  const auto head = bytes_at(file, 0, 30);
  if (!head || !head->starts_with("BM")) return std::nullopt;
  std::uint32_t width = 0, height = 0, bits = 0;
  if (le32(*head, 14) == 12) {  // the old core header: 16-bit sizes
    width = le16(*head, 18);
    height = le16(*head, 20);
    bits = le16(*head, 24);
  } else {
    // A negative height stores the rows top-down.
    const auto signed_height = static_cast<std::int32_t>(le32(*head, 22));
    width = le32(*head, 18);
    height = signed_height < 0 ? 0u - static_cast<std::uint32_t>(signed_height)
                               : static_cast<std::uint32_t>(signed_height);
    bits = le16(*head, 28);
    if (static_cast<std::int32_t>(width) < 0) return std::nullopt;
  }
  // Palette entries and packed pixels decode to RGB; 32 bits carry alpha.
  return PictureHeader{width, height, bits == 32 ? 4u : 3u};
}

std::optional<PictureHeader> tiff_header(std::istream& file) {
  const auto head = bytes_at(file, 0, 8);
  if (!head) return std::nullopt;
  const bool little = head->starts_with(std::string_view("II*\0", 4));
  if (!little && !head->starts_with(std::string_view("MM\0*", 4))) return std::nullopt;
  const auto u16 = [little](std::string_view b, std::size_t at) {
    return little ? le16(b, at) : be16(b, at);
  };
  const auto u32 = [little](std::string_view b, std::size_t at) {
    return little ? le32(b, at) : be32(b, at);
  };
  const std::uint64_t directory = u32(*head, 4);
  const auto count = bytes_at(file, directory, 2);
  if (!count) return std::nullopt;
  const auto entries = bytes_at(file, directory + 2, std::size_t{u16(*count, 0)} * 12);
  if (!entries) return std::nullopt;

  std::uint32_t width = 0, height = 0, bits = 1, samples = 1, photometric = 0;
  for (std::size_t at = 0; at < entries->size(); at += 12) {
    const std::uint32_t tag = u16(*entries, at);
    const std::uint32_t type = u16(*entries, at + 2);
    const std::uint32_t values = u32(*entries, at + 4);
    // The first value, held in the entry itself (SHORT or LONG).
    const std::uint32_t value = type == 3 ? u16(*entries, at + 8) : u32(*entries, at + 8);
    switch (tag) {
      case 256: width = value; break;
      case 257: height = value; break;
      case 262: photometric = value; break;
      case 277: samples = value; break;
      case 258:
        if (type == 3 && values > 2) {  // one per sample, kept elsewhere
          const auto first = bytes_at(file, u32(*entries, at + 8), 2);
          if (!first) return std::nullopt;
          bits = u16(*first, 0);
        } else {
          bits = value;
        }
        break;
      default: break;
    }
  }
  if (samples == 0 || bits == 0) return std::nullopt;
  // A palette picture decodes to its RGB entries.
  const std::uint32_t channels = photometric == 3 ? 3 : samples;
  return PictureHeader{width, height, channels * sample_bytes(bits)};
}

}  // namespace

std::optional<PictureHeader> read_picture_header(std::istream& file, PictureFormat format) {
  switch (format) {
    case PictureFormat::kPng: return png_header(file);
    case PictureFormat::kJpeg: return jpeg_header(file);
    case PictureFormat::kGif: return gif_header(file);
    case PictureFormat::kBmp: return bmp_header(file);
    case PictureFormat::kTiff: return tiff_header(file);
  }
  return std::nullopt;
}

}  // namespace quillory::shell
