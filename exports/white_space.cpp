/*
 * Trims Unicode White_Space from both ends of UTF-8 text by peeling one recognized character at a
 * time off the front until none is left, then off the back, returning a narrower view of the same
 * buffer. Characters are recognized by comparing raw bytes with the one-, two- and three-byte
 * sequences listed in the helpers; nothing is decoded.
 */
#include "exports/white_space.h"

#include <cstddef>

namespace quillory {

namespace {

bool is_ascii_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

bool is_two_byte_space(unsigned char a, unsigned char b) {
  return a == 0xC2 && (b == 0x85 || b == 0xA0);
}

bool is_three_byte_space(unsigned char a, unsigned char b, unsigned char c) {
  switch (a) {
    case 0xE1: return b == 0x9A && c == 0x80;                       // U+1680
    case 0xE2:
      if (b == 0x80) return (c >= 0x80 && c <= 0x8A) || c == 0xA8 || c == 0xA9 || c == 0xAF;
      return b == 0x81 && c == 0x9F;                                // U+205F
    case 0xE3: return b == 0x80 && c == 0x80;                       // U+3000
    default: return false;
  }
}

// Bytes taken by a White_Space character at the front of `s`, or 0.
std::size_t leading_space(std::string_view s) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.empty()) return 0;
  if (is_ascii_space(at(0))) return 1;
  if (s.size() >= 2 && is_two_byte_space(at(0), at(1))) return 2;
  if (s.size() >= 3 && is_three_byte_space(at(0), at(1), at(2))) return 3;
  return 0;
}

// Bytes taken by a White_Space character at the end of `s`, or 0.
std::size_t trailing_space(std::string_view s) {
  const std::size_t n = s.size();
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (n == 0) return 0;
  // Trying the single byte first is sound because in valid UTF-8 the last byte of a longer
  // character is 0x80 or above, never an ASCII space value.
  if (is_ascii_space(at(n - 1))) return 1;
  if (n >= 2 && is_two_byte_space(at(n - 2), at(n - 1))) return 2;
  if (n >= 3 && is_three_byte_space(at(n - 3), at(n - 2), at(n - 1))) return 3;
  return 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  // Text made only of white space ends empty.
  for (std::size_t n = leading_space(text); n > 0; n = leading_space(text)) text.remove_prefix(n);
  for (std::size_t n = trailing_space(text); n > 0; n = trailing_space(text)) text.remove_suffix(n);
  return text;
}

}  // namespace quillory
