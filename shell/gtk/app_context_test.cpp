/*
 * Checks the built context against the settings it should hold, and the embedded page files
 * against the folder they were made from, using the QUILLORY_PAGE_ROOT and QUILLORY_ICON_PNG
 * values defined at build time. It also checks that page lookup matches only exact paths, and that
 * the window icon's bytes equal the PNG's pixels.
 */
#include "shell/gtk/app_context.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "run/testing/temp_folder.h"
#include "shell/gtk/brotli_bytes.h"

namespace quillory::shell::gtk {
namespace {

namespace fs = std::filesystem;
using quillory::testing::read_file;

const fs::path kPageRoot = QUILLORY_PAGE_ROOT;

TEST(AppContextTest, HoldsTheSettingsOfTheOneWindow) {
  const auto context = build_app_context();
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->product_name, "Quillory");
  EXPECT_EQ(context->version, "0.2.6");
  EXPECT_EQ(context->identifier, "com.tollerby.quillory");
  EXPECT_EQ(context->window.label, "main");
  EXPECT_EQ(context->window.title, "Quillory");
  EXPECT_EQ(context->window.width, 960);
  EXPECT_EQ(context->window.height, 760);
  EXPECT_EQ(context->window.min_width, 720);
  EXPECT_EQ(context->window.min_height, 560);
  EXPECT_EQ(context->start_uri, "quillory://app/index.html");
  // 262,144 is 256 x 256 x 4.
  EXPECT_EQ(context->icon_rgba.size(), 262'144u);
  EXPECT_EQ(context->content_security_policy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data:; font-src 'self' data:; connect-src 'self' ipc:; "
            "object-src 'none'; base-uri 'self'; frame-ancestors 'none'");
}

// Every file of the served folder is embedded, and unpacks to its bytes.
TEST(AppContextTest, EmbedsEachPageFileCompressed) {
  const auto context = build_app_context();
  ASSERT_TRUE(context) << context.error();
  std::set<std::string> on_disk;
  // Only regular files count, named as served paths with a leading slash and forward separators:
  // assets/app.js becomes /assets/app.js.
  for (const auto& entry : fs::recursive_directory_iterator(kPageRoot)) {
    if (entry.is_regular_file()) {
      on_disk.insert("/" + entry.path().lexically_relative(kPageRoot).generic_string());
    }
  }
  // Seven files are expected in the served folder; adding or removing a page file changes this
  // count.
  EXPECT_EQ(on_disk.size(), 7u);
  EXPECT_EQ(context->page_files.size(), on_disk.size());
  for (const std::string& path : on_disk) {
    SCOPED_TRACE(path);
    const web::EmbeddedFile* file = find_page_file(context->page_files, path);
    ASSERT_NE(file, nullptr);
    const std::string bytes = read_file(kPageRoot / path.substr(1));
    // A file may grow a little when packed; the bound allows up to 15 extra bytes.
    EXPECT_LT(file->brotli.size(), bytes.size() + 16);
    EXPECT_EQ(brotli_decompress(file->brotli), bytes);
    // The content type follows the extension: .html, .css, and anything else as JavaScript.
    EXPECT_EQ(file->content_type, path.ends_with(".html")  ? "text/html; charset=utf-8"
                                  : path.ends_with(".css") ? "text/css; charset=utf-8"
                                                           : "text/javascript; charset=utf-8");
  }
}

TEST(AppContextTest, FindsAPageFileOnlyByItsExactPath) {
  const auto files = web::embedded_page_files();
  EXPECT_NE(find_page_file(files, "/index.html"), nullptr);
  EXPECT_NE(find_page_file(files, "/assets/app.js"), nullptr);
  // An empty path, a change of case, a trailing slash, a doubled slash, a parent step and a
  // trailing newline must all miss.
  for (const char* path : {"", "/", "index.html", "/INDEX.HTML", "/index.html/", "//index.html",
                           "/assets/../index.html", "/assets/app.js\n"}) {
    EXPECT_EQ(find_page_file(files, path), nullptr) << path;
  }
}

// The icon the desktop entry names is the picture the window carries.
TEST(AppContextTest, DesktopIconIsTheWindowIcon) {
  const auto context = build_app_context();
  ASSERT_TRUE(context) << context.error();
  GError* error = nullptr;
  GdkPixbuf* png = gdk_pixbuf_new_from_file(QUILLORY_ICON_PNG, &error);
  ASSERT_NE(png, nullptr) << error->message;
  ASSERT_EQ(gdk_pixbuf_get_width(png), 256);
  ASSERT_EQ(gdk_pixbuf_get_height(png), 256);
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(png));
  // PNG rows may be padded, so each starts at row * stride, while icon_rgba rows are packed at
  // 1,024 bytes.
  const int stride = gdk_pixbuf_get_rowstride(png);
  const guchar* pixels = gdk_pixbuf_read_pixels(png);
  std::size_t differing = 0;
  for (int row = 0; row < 256; ++row) {
    for (int byte = 0; byte < 256 * 4; ++byte) {
      if (pixels[row * stride + byte] != context->icon_rgba[row * 256 * 4 + byte]) ++differing;
    }
  }
  EXPECT_EQ(differing, 0u);
  // A tile with transparent corners around an opaque middle.
  EXPECT_EQ(context->icon_rgba[3], 0);
  EXPECT_EQ(context->icon_rgba[(128 * 256 + 128) * 4 + 3], 255);
  g_object_unref(png);
}

}  // namespace
}  // namespace quillory::shell::gtk
