#include "shell/isolated_name.h"

#include <cstddef>
#include <cstdint>

namespace quillory::shell {
namespace {

constexpr std::string_view kFirstStrongIsolate = "\u2068";
constexpr std::string_view kPopIsolate = "\u2069";

// The code point that starts at `at` and its length in bytes; a byte that
// starts no well-formed sequence stands alone, as itself.
struct CodePoint {
  char32_t value = 0;
  std::size_t length = 1;
  bool valid = false;
};

CodePoint decode(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
  } else {
    return {};
  }
  if (at + length > text.size()) return {};
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(at + k) & 0xC0u) != 0x80u) return {};
    value = value << 6 | (byte(at + k) & 0x3Fu);
  }
  return {value, length, true};
}

// What a break inside the name is shown as, or empty for anything else.
std::string_view break_symbol(char32_t c) {
  switch (c) {
    case U'\n': return "\u240A";
    case U'\r': return "\u240D";
    case U'\x1C': case U'\x1D': case U'\x1E':  // separators that end a paragraph
    case U'\x85': case U'\u2028': case U'\u2029': return "\u2424";
    default: return {};
  }
}

bool opens_isolate(char32_t c) { return c == U'\u2066' || c == U'\u2067' || c == U'\u2068'; }

}  // namespace

std::string isolated_name(std::string_view name) {
  std::string out(kFirstStrongIsolate);
  std::size_t open = 0;
  for (std::size_t at = 0; at < name.size();) {
    const CodePoint c = decode(name, at);
    const std::string_view bytes = name.substr(at, c.length);
    at += c.length;
    if (!c.valid) {
      out += bytes;
      continue;
    }
    if (const std::string_view symbol = break_symbol(c.value); !symbol.empty()) {
      out += symbol;
    } else if (c.value == U'\u2069') {
      if (open == 0) continue;  // would end the isolate around the name
      --open;
      out += bytes;
    } else {
      if (opens_isolate(c.value)) ++open;
      out += bytes;
    }
  }
  for (; open > 0; --open) out += kPopIsolate;
  out += kPopIsolate;
  return out;
}

}  // namespace quillory::shell
