#include "reader/creator.h"

#include <algorithm>

#include "reader/macroman.h"

namespace quillory::reader {
namespace {
constexpr std::size_t kLengthOffset = 541;
constexpr std::size_t kLongestCreator = 63;
}  // namespace

std::optional<std::string> read_creator(std::span<const std::uint8_t> bytes) {
  if (bytes.size() <= kLengthOffset) return std::nullopt;
  const std::size_t length = bytes[kLengthOffset];
  if (length == 0 || length > kLongestCreator || kLengthOffset + 1 + length > bytes.size()) {
    return std::nullopt;
  }
  std::string text = decode_macroman_raw(bytes.subspan(kLengthOffset + 1, length));
  // Any byte from 0x80 decodes to a non-ASCII character, so checking the
  // decoded bytes for 0x20..0x7E is the same as checking the characters.
  const bool printable = std::ranges::all_of(text, [](char c) { return c >= 0x20 && c <= 0x7E; });
  if (!printable) return std::nullopt;
  return text;
}

}  // namespace quillory::reader
