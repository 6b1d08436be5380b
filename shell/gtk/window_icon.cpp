#include "shell/gtk/window_icon.h"

#include <string_view>

namespace quillory::shell::gtk {

std::string_view window_icon_file();  // generated from the drawn pixels

std::span<const std::uint8_t> window_icon_rgba() {
  const std::string_view bytes = window_icon_file();
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

}  // namespace quillory::shell::gtk
