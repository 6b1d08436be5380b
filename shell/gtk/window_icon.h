#pragma once
// The window icon, drawn at build time by make_icon.py.

#include <cstdint>
#include <span>

namespace quillory::shell::gtk {

// 256 x 256 pixels, 8-bit RGBA, not premultiplied, rows top down.
std::span<const std::uint8_t> window_icon_rgba();

}  // namespace quillory::shell::gtk
