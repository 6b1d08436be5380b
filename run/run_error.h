#pragma once
// Why a run, or the saving of one export file, failed.

#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

namespace quillory {

struct RunError {
  // A file-system operation on `path` failed with `error`.
  struct Io {
    std::filesystem::path path;
    std::error_code error;
  };
  // A complete message for a person.
  struct Message {
    std::string text;
  };

  std::variant<Io, Message> detail;

  static RunError io(std::filesystem::path path, std::error_code error) {
    return RunError{Io{std::move(path), error}};
  }
  static RunError message(std::string text) { return RunError{Message{std::move(text)}}; }
};

// "<path>: <system text>" for Io, the text itself for Message.
std::string run_error_text(const RunError& error);

// "<path>: <system text>", the form every failed file operation is shown in.
std::string io_error_text(const std::filesystem::path& path, const std::error_code& error);

}  // namespace quillory
