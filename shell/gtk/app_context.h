#pragma once
// Everything the desktop face is built from, fixed at build time: the
// product's names, the one window, the content security policy, the icon and
// the embedded page files. Plain data; the window is made from it later.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "web/embedded.h"

namespace quillory::shell::gtk {

struct WindowSettings {
  std::string label;
  std::string title;
  int width = 0;  // inner size, logical pixels
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};

inline constexpr int kIconEdge = 256;

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  WindowSettings window;
  std::string_view content_security_policy;
  std::span<const std::uint8_t> icon_rgba;  // kIconEdge x kIconEdge, 8-bit RGBA, rows top down
  std::span<const web::EmbeddedFile> page_files;
  std::string start_uri;
};

// Gathers the settings and checks what was embedded: an icon of the right
// size, a policy, and page files that include /index.html and unpack.
// The failure text says which part is wrong.
std::expected<AppContext, std::string> build_app_context();

// The embedded file served at `path`, or nullptr.
const web::EmbeddedFile* find_page_file(std::span<const web::EmbeddedFile> files,
                                        std::string_view path);

}  // namespace quillory::shell::gtk
