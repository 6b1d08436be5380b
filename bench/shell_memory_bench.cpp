// Peak resident memory of one command call on a large input, beside the
// size the input itself needs in memory. The input is written first, then
// the peak is reset, so that only the call counts.
//
//   shell_memory_bench snippet [MB]       read_text_snippet on a text file of MB (300)
//   shell_memory_bench thumbnail-png      make_thumbnail on a 16384 x 8192 8-bit RGBA PNG
//                                         (512 MiB decoded, the limit)
//   shell_memory_bench thumbnail-rgb-png  the same as 8-bit RGB, 16384 x 10922 (512 MiB)
//   shell_memory_bench thumbnail-grey-png the same as 8-bit grey, 16384 x 32768 (512 MiB);
//                                         the decoder holds it as RGB, three times that
//   shell_memory_bench truncated-jpeg     make_thumbnail on a JPEG whose header claims
//                                         13000 x 13000 and whose data ends early

#include <turbojpeg.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run/testing/temp_folder.h"
#include "shell/testing/app_data_home.h"
#include "shell/text_snippet.h"
#include "shell/thumbnails.h"
#include "shell/xdg_app_data.h"

namespace {

namespace fs = std::filesystem;
using namespace quillory;

std::uint64_t status_kib(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stoull(line.substr(std::string(key).size()));
  }
  return 0;
}

// Lets the peak start again from what is resident now.
void reset_peak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

void report(const char* what, double input_mb) {
  const double peak = static_cast<double>(status_kib("VmHWM:")) / 1024.0;
  std::printf("%s: input in memory %.0f MiB, peak resident %.0f MiB (%.2fx)\n", what, input_mb,
              peak, peak / input_mb);
}

std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

std::string png_chunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                         static_cast<uInt>(body.size()));
  return be32(static_cast<std::uint32_t>(data.size())) + body +
         be32(static_cast<std::uint32_t>(crc));
}

// Colour bands a few pixels wide: they deflate to almost nothing.
void write_png(const fs::path& path, std::uint32_t width, std::uint32_t height, int channels) {
  std::string raw_row(1 + std::size_t{width} * channels, '\0');
  for (std::uint32_t x = 0; x < width; ++x) {
    for (int c = 0; c < channels; ++c) {
      raw_row[1 + std::size_t{x} * channels + c] = static_cast<char>((x / 8 + c * 40) * 37);
    }
  }
  z_stream z{};
  deflateInit(&z, 1);
  std::string idat;
  std::vector<unsigned char> out(1 << 20);
  for (std::uint32_t y = 0; y < height; ++y) {
    z.next_in = reinterpret_cast<Bytef*>(raw_row.data());
    z.avail_in = static_cast<uInt>(raw_row.size());
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      idat.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  const char colour_type = channels == 4 ? 6 : channels == 3 ? 2 : 0;
  std::ofstream file(path, std::ios::binary);
  file << "\x89PNG\r\n\x1a\n"
       << png_chunk("IHDR", be32(width) + be32(height) + std::string{8, colour_type, 0, 0, 0})
       << png_chunk("IDAT", idat) << png_chunk("IEND", "");
}

// A small real JPEG whose frame header is made to claim 13000 x 13000, cut
// before its end: the decoder runs out of data almost at once.
void write_truncated_jpeg(const fs::path& path) {
  std::vector<unsigned char> rgb(64 * 64 * 3, 128);
  tjhandle handle = tjInitCompress();
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  tjCompress2(handle, rgb.data(), 64, 0, 64, TJPF_RGB, &bytes, &size, TJSAMP_444, 72, 0);
  std::string jpeg(reinterpret_cast<char*>(bytes), size);
  tjFree(bytes);
  tjDestroy(handle);
  const std::size_t sof = jpeg.find("\xFF\xC0");
  jpeg[sof + 5] = static_cast<char>(13000 >> 8);
  jpeg[sof + 6] = static_cast<char>(13000 & 0xff);
  jpeg[sof + 7] = static_cast<char>(13000 >> 8);
  jpeg[sof + 8] = static_cast<char>(13000 & 0xff);
  jpeg.resize(jpeg.size() - 40);
  std::ofstream(path, std::ios::binary) << jpeg;
}

int thumbnail(const fs::path& file, const char* what, double decoded_mb) {
  reset_peak();
  const auto made = shell::make_thumbnail(fs::canonical(file), 240);
  std::printf("%s: %s\n", what, made ? "thumbnail made" : "left out");
  report(what, decoded_mb);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  shell::testing::AppDataHome home;
  const fs::path folder = home.working();
  fs::create_directories(folder);

  if (mode == "snippet") {
    const std::size_t mb = argc > 2 ? std::stoul(argv[2]) : 300;
    const fs::path file = folder / "table.csv";
    {
      std::ofstream out(file, std::ios::binary);
      const std::string line = "4711,Orchard Club,\"Apple, Pear\",3.50\n";
      std::string block;
      while (block.size() < (1 << 20)) block += line;
      block.resize(1 << 20);
      for (std::size_t i = 0; i < mb; ++i) out << block;
    }
    reset_peak();
    const auto text = shell::read_text_snippet(file.string(), 500, shell::XdgAppDataResolver());
    std::printf("snippet: %s\n", text ? "read" : text.error().c_str());
    report("snippet", static_cast<double>(mb));
    return 0;
  }
  if (mode == "thumbnail-png") {
    write_png(folder / "limit.png", 16384, 8192, 4);
    return thumbnail(folder / "limit.png", "thumbnail-png", 512.0);
  }
  if (mode == "thumbnail-rgb-png") {
    write_png(folder / "limit.png", 16384, 10922, 3);
    return thumbnail(folder / "limit.png", "thumbnail-rgb-png", 16384.0 * 10922 * 3 / 1048576);
  }
  if (mode == "thumbnail-grey-png") {
    write_png(folder / "limit.png", 16384, 32768, 1);
    return thumbnail(folder / "limit.png", "thumbnail-grey-png", 512.0);
  }
  if (mode == "truncated-jpeg") {
    write_truncated_jpeg(folder / "cut.jpg");
    return thumbnail(folder / "cut.jpg", "truncated-jpeg", 13000.0 * 13000 * 3 / 1048576);
  }
  std::fprintf(stderr,
               "usage: shell_memory_bench snippet [MB] | thumbnail-png | thumbnail-rgb-png | "
               "thumbnail-grey-png | truncated-jpeg\n");
  return 2;
}
