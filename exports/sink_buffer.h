#pragma once
// The output buffer of an export writer. Either it keeps the whole output in
// memory, or it hands its bytes to a sink whenever about a chunk's worth has
// gathered, and is reused: a large export then needs no more memory than
// one chunk, and the chunk stays in cache while it is written out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "exports/byte_sink.h"

namespace quillory {

// Large enough to keep the hand-overs rare, small enough to stay in cache.
inline constexpr std::size_t kSinkChunkBytes = 256 * 1024;

class SinkBuffer {
 public:
  // Everything stays in memory until take().
  SinkBuffer() = default;
  // Bytes go to `sink` in pieces of `chunk` bytes or a little more.
  explicit SinkBuffer(ByteSink& sink, std::size_t chunk = kSinkChunkBytes);

  // Writers append here and call flush_if_full() at convenient points.
  std::string& text() { return text_; }
  // Room for `bytes` in memory, to spare growing by doubling; ignored when
  // streaming.
  void reserve(std::size_t bytes);

  bool streaming() const { return sink_ != nullptr; }
  // Bytes produced so far, those handed over included.
  std::uint64_t position() const { return handed_over_ + text_.size(); }
  // True once the sink refused bytes; what follows is dropped.
  bool failed() const { return failed_; }

  // Hands the bytes over once a chunk has gathered. False once the sink failed.
  bool flush_if_full() { return text_.size() < chunk_ || flush(); }
  // Hands everything gathered over. False once the sink failed.
  bool flush();
  // Overwrites bytes produced earlier, whether handed over or not.
  bool patch(std::uint64_t offset, std::string_view bytes);

  // The whole output of an in-memory buffer.
  std::string take() && { return std::move(text_); }

 private:
  ByteSink* sink_ = nullptr;
  std::size_t chunk_ = SIZE_MAX;
  std::uint64_t handed_over_ = 0;
  bool failed_ = false;
  std::string text_;
};

}  // namespace quillory
