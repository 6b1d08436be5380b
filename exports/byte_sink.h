#pragma once
// Where a streamed export goes: bytes appended in order, and bytes already
// written overwritten in place (a ZIP local header learns its CRC and sizes
// only after its data).

#include <cstdint>
#include <string>
#include <string_view>

namespace quillory {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Appends `bytes`. False when they could not all be taken; a writer stops
  // there, since the output is lost.
  virtual bool write(std::string_view bytes) = 0;
  // Overwrites the bytes at `offset` from the start, all of which were
  // written before. False when that failed or the range was never written.
  virtual bool patch(std::uint64_t offset, std::string_view bytes) = 0;
};

// Collects everything in a string.
class StringSink final : public ByteSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  bool write(std::string_view bytes) override;
  bool patch(std::uint64_t offset, std::string_view bytes) override;

 private:
  std::string& out_;
};

}  // namespace quillory
