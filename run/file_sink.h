#pragma once
// A byte sink over a file being written, keeping the first error it met so
// that the save can report it with the file's path.

#include <system_error>

#include "exports/byte_sink.h"
#include "run/fs_platform.h"

namespace quillory {

class FileSink final : public ByteSink {
 public:
  explicit FileSink(platform::FreshFile file) : file_(std::move(file)) {}

  bool write(std::string_view bytes) override;
  bool patch(std::uint64_t offset, std::string_view bytes) override;

  // Puts the file on the disk before it is named; the first error of a
  // write, a patch or the flush.
  std::error_code finish();
  // After the name is given: the file's close and its folder's sync.
  std::error_code settle() { return file_.settle(); }
  // The first error of a write or a patch so far.
  std::error_code error() const { return error_; }
  platform::FreshFile& file() { return file_; }

 private:
  platform::FreshFile file_;
  std::uint64_t size_ = 0;
  std::error_code error_;
};

}  // namespace quillory
