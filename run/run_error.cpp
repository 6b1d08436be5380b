/*
 * Turns a RunError into the text shown to a person. An Io detail becomes the path's display text,
 * a colon and the system's error text, and a Message is returned exactly as stored.
 */
#include "run/run_error.h"

#include "run/fs_platform.h"
#include "run/path_text.h"

namespace quillory {

std::string io_error_text(const std::filesystem::path& path, const std::error_code& error) {
  std::string text = path_display_text(path);
  text += ": ";
  text += platform::system_error_text(error);
  return text;
}

std::string run_error_text(const RunError& error) {
  if (const auto* io = std::get_if<RunError::Io>(&error.detail)) {
    return io_error_text(io->path, io->error);
  }
  return std::get<RunError::Message>(error.detail).text;
}

}  // namespace quillory
