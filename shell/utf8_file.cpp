#include "shell/utf8_file.h"

#include <limits>
#include <new>
#include <system_error>

#include "run/fs_platform.h"
#include "run/path_text.h"

namespace quillory::shell {

std::expected<std::string, std::string> read_utf8_file(const std::filesystem::path& path) {
  std::expected<platform::FileBytes, std::error_code> bytes;
  try {
    bytes = platform::read_file_prefix(path, std::numeric_limits<std::size_t>::max());
  } catch (const std::bad_alloc&) {
    // A file larger than the memory there is.
    bytes = std::unexpected(std::make_error_code(std::errc::not_enough_memory));
  }
  if (!bytes) return std::unexpected(platform::system_error_text(bytes.error()));
  const auto view = bytes->bytes();
  std::string text(reinterpret_cast<const char*>(view.data()), view.size());
  if (!is_valid_utf8(text)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return text;
}

}  // namespace quillory::shell
