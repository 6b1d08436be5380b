/*
 * StringSink grows the referenced string on every write and overwrites only ranges lying wholly
 * inside it.
 */
#include "exports/byte_sink.h"

namespace quillory {

bool StringSink::write(std::string_view bytes) {
  out_.append(bytes);
  return true;
}

bool StringSink::patch(std::uint64_t offset, std::string_view bytes) {
  // Checking the offset first keeps the subtraction from wrapping.
  if (offset > out_.size() || bytes.size() > out_.size() - offset) return false;
  out_.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
  return true;
}

}  // namespace quillory
