#include "run/file_sink.h"

namespace quillory {

bool FileSink::write(std::string_view bytes) {
  if (error_) return false;
  error_ = file_.append(bytes);
  size_ += bytes.size();
  return !error_;
}

bool FileSink::patch(std::uint64_t offset, std::string_view bytes) {
  if (error_) return false;
  if (offset > size_ || bytes.size() > size_ - offset) {
    // Only bytes already written are patched; anything else is a fault of the writer.
    error_ = std::make_error_code(std::errc::invalid_argument);
    return false;
  }
  error_ = file_.write_at(offset, bytes);
  return !error_;
}

std::error_code FileSink::finish() {
  if (!error_) error_ = file_.finish();
  return error_;
}

}  // namespace quillory
