#include "exports/sink_buffer.h"

#include <algorithm>
#include <cstring>

namespace quillory {

SinkBuffer::SinkBuffer(ByteSink& sink, std::size_t chunk)
    : sink_(&sink), chunk_(std::max<std::size_t>(chunk, 1)) {
  // A row may pass the chunk size before the writer checks it.
  text_.reserve(chunk_ + chunk_ / 2 + 4096);
}

void SinkBuffer::reserve(std::size_t bytes) {
  if (!streaming()) text_.reserve(bytes);
}

bool SinkBuffer::flush() {
  if (!streaming() || text_.empty()) return !failed_;
  if (!failed_ && !sink_->write(text_)) failed_ = true;
  handed_over_ += text_.size();
  text_.clear();
  // One huge value can grow the buffer far past a chunk; do not keep that.
  if (text_.capacity() > 8 * chunk_) {
    std::string smaller;
    smaller.reserve(chunk_ + chunk_ / 2 + 4096);
    text_.swap(smaller);
  }
  return !failed_;
}

bool SinkBuffer::patch(std::uint64_t offset, std::string_view bytes) {
  if (offset > position() || bytes.size() > position() - offset) return false;
  if (offset < handed_over_) {
    const std::size_t handed = static_cast<std::size_t>(
        std::min<std::uint64_t>(bytes.size(), handed_over_ - offset));
    if (!failed_ && !sink_->patch(offset, bytes.substr(0, handed))) failed_ = true;
    if (failed_) return false;
    offset += handed;
    bytes.remove_prefix(handed);
  }
  if (!bytes.empty()) {
    std::memcpy(text_.data() + (offset - handed_over_), bytes.data(), bytes.size());
  }
  return !failed_;
}

}  // namespace quillory
