#pragma once
// What the build embeds into the program from web/: the product manifest and
// the page's files.

#include <span>
#include <string_view>

namespace quillory::web {

// The product manifest exactly as written in web/product.json.
std::string_view product_manifest_json();

// The content security policy of web/content-security-policy.txt, without
// its line end: the same text as the meta element of index.html.
std::string_view content_security_policy();

struct EmbeddedFile {
  std::string_view path;          // "/index.html", "/assets/app.js", ...
  std::string_view content_type;  // "text/html; charset=utf-8", ...
  std::string_view brotli;        // the file's bytes, Brotli-compressed
};

// The page's files as served to the web view.
std::span<const EmbeddedFile> embedded_page_files();

}  // namespace quillory::web
