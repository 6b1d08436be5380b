#pragma once
// Unpacks the Brotli-compressed page files that the build embeds.

#include <optional>
#include <string>
#include <string_view>

namespace quillory::shell::gtk {

// The bytes that `packed` holds, or nothing when it is not one whole,
// undamaged Brotli stream.
std::optional<std::string> brotli_decompress(std::string_view packed);

}  // namespace quillory::shell::gtk
