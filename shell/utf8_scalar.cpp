/*
 * Decodes one UTF-8 sequence at a byte position: the lead byte fixes the length and its payload
 * bits, each following byte is range-checked and its low six bits shifted in, and `at` moves only
 * once the whole sequence has passed.
 */
#include "shell/utf8_scalar.h"

#include <cstdint>

namespace quillory::shell {

std::optional<char32_t> next_scalar(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return static_cast<char32_t>(text[at++]);
  std::size_t need = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  char32_t value = 0;
  // C0 and C1 could only spell values below 0x80, so they fall to the rejecting branch with bare
  // continuation bytes and F5 to FF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return std::nullopt;
  }
  if (at + need > text.size()) return std::nullopt;
  for (std::size_t k = 1; k < need; ++k) {
    const std::uint8_t b = byte(at + k);
    // The narrowed range applies to the second byte alone; e.g. E2 82 AC builds 0x2, then 0x82,
    // then 0x20AC.
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return std::nullopt;
    value = (value << 6) | (b & 0x3F);
  }
  // Reached only after every check, so a failure anywhere leaves `at` where it was.
  at += need;
  return value;
}

}  // namespace quillory::shell
