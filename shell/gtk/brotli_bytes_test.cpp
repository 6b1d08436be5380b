/*
 * Runs brotli_decompress on a small known stream, on the largest embedded page file to force more
 * than one 16 KiB output pass, and on inputs that are not exactly one whole stream.
 */
#include "shell/gtk/brotli_bytes.h"

#include <gtest/gtest.h>

#include "web/embedded.h"

namespace quillory::shell::gtk {
namespace {

// "hello, hello, hello\n" as `brotli --best` writes it.
const std::string kHello = "\x8f\x09\x80\x68\x65\x6c\x6c\x6f\x2c\x20\x68\x65\x6c\x6c\x6f\x2c\x20"
                           "\x68\x65\x6c\x6c\x6f\x0a\x03";

TEST(BrotliBytesTest, UnpacksAWholeStream) {
  EXPECT_EQ(brotli_decompress(kHello), "hello, hello, hello\n");
  EXPECT_EQ(brotli_decompress(std::string("\x3f", 1)), "");  // an empty stream
}

TEST(BrotliBytesTest, UnpacksMoreThanOneOutputChunk) {
  // The file with the most packed bytes is taken as the one likeliest to unpack past one chunk;
  // the size check below confirms it does.
  const web::EmbeddedFile* biggest = nullptr;
  for (const web::EmbeddedFile& file : web::embedded_page_files()) {
    if (biggest == nullptr || file.brotli.size() > biggest->brotli.size()) biggest = &file;
  }
  ASSERT_NE(biggest, nullptr);
  const auto bytes = brotli_decompress(biggest->brotli);
  ASSERT_TRUE(bytes);
  EXPECT_GT(bytes->size(), 16384u);
}

TEST(BrotliBytesTest, RefusesWhatIsNotOneWholeStream) {
  const struct {
    const char* label;
    std::string packed;
  } cases[] = {
      {"nothing", ""},
      {"cut short", kHello.substr(0, kHello.size() - 3)},
      {"bytes after the end", kHello + "x"},
      {"not brotli", "hello, hello, hello\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(brotli_decompress(c.packed), std::nullopt) << c.label;
}

}  // namespace
}  // namespace quillory::shell::gtk
