/*
 * Builds the desktop window's context from fixed values and embedded data, then checks that data
 * before anything uses it: the icon's byte count, a non-empty policy, an /index.html among the
 * page files, and that each page file unpacks. The first check that fails returns a text naming
 * the part. find_page_file is the exact-path lookup that the check and the tests both use.
 */
#include "shell/gtk/app_context.h"

#include "shell/app_data.h"
#include "shell/gtk/brotli_bytes.h"
#include "shell/gtk/page_origin.h"
#include "shell/gtk/window_icon.h"

namespace quillory::shell::gtk {

std::expected<AppContext, std::string> build_app_context() {
  AppContext context;
  context.product_name = "Quillory";
  context.version = "0.2.6";
  context.identifier = std::string(kAppIdentifier);
  context.window = {.label = "main",
                    .title = context.product_name,
                    .width = 960,
                    .height = 760,
                    .min_width = 720,
                    .min_height = 560};
  context.content_security_policy = web::content_security_policy();
  context.icon_rgba = window_icon_rgba();
  context.page_files = web::embedded_page_files();
  context.start_uri = kStartUri;

  // 256 x 256 pixels at four bytes each is 262,144 bytes; any other size is refused. The
  // std::size_t start makes the product computed at that width.
  if (context.icon_rgba.size() != std::size_t{kIconEdge} * kIconEdge * 4) {
    return std::unexpected("the window icon holds " + std::to_string(context.icon_rgba.size()) +
                           " bytes instead of a 256 x 256 RGBA image");
  }
  if (context.content_security_policy.empty()) {
    return std::unexpected("the content security policy is empty");
  }
  if (find_page_file(context.page_files, "/index.html") == nullptr) {
    return std::unexpected("the page files have no /index.html");
  }
  // Each page file is unpacked in full and the result thrown away; only whether it unpacks matters
  // here.
  for (const web::EmbeddedFile& file : context.page_files) {
    if (!brotli_decompress(file.brotli)) {
      return std::unexpected("the page file " + std::string(file.path) + " does not unpack");
    }
  }
  return context;
}

const web::EmbeddedFile* find_page_file(std::span<const web::EmbeddedFile> files,
                                        std::string_view path) {
  // Linear search comparing whole paths exactly, with no normalising, so "/assets/../index.html"
  // is not found.
  for (const web::EmbeddedFile& file : files) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

}  // namespace quillory::shell::gtk
