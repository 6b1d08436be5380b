/*
 * Carries native path bytes into the page's UTF-16 strings and back, into JSON literals, and into
 * text for display. page_text_of decodes with next_scalar and turns each byte that does not start
 * a valid scalar into U+DC00 + byte. native_of walks the string with each_unit, which joins
 * surrogate pairs and flags lone units, restores byte surrogates, and checks the result by
 * encoding it again. page_text_json writes the same mapping straight from the bytes. shown_text
 * replaces every lone unit with U+FFFD.
 */
#include "shell/page_path_text.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "shell/utf8_scalar.h"

namespace quillory::shell {
namespace {

// Base of the byte surrogates: byte 0xFC becomes U+DCFC.
constexpr char16_t kByteSurrogates = 0xDC00;

bool is_high(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// 0x1F600 − 0x10000 = 0xF600; the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 +
// 0x200 = 0xDE00.
void append_utf16(std::u16string& out, char32_t scalar) {
  if (scalar < 0x10000) {
    out += static_cast<char16_t>(scalar);
  } else {
    scalar -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (scalar >> 10));
    out += static_cast<char16_t>(0xDC00 + (scalar & 0x3FF));
  }
}

// Encodes by range into 1 to 4 bytes; for example, 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 =
// 0xA9.
void append_utf8(std::string& out, char32_t scalar) {
  if (scalar < 0x80) {
    out += static_cast<char>(scalar);
  } else if (scalar < 0x800) {
    out += static_cast<char>(0xC0 | (scalar >> 6));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  } else if (scalar < 0x10000) {
    out += static_cast<char>(0xE0 | (scalar >> 12));
    out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (scalar >> 18));
    out += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  }
}

std::string hex4(char32_t unit) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(unit));
  return digits;
}

// Walks a page string as scalar values and unpaired surrogates.
template <typename Visit>
void each_unit(std::u16string_view text, Visit visit) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char16_t unit = text[at];
    // Only a high unit directly followed by a low one is joined; a high unit at the end, or one
    // followed by another high unit, is lone.
    if (is_high(unit) && at + 1 < text.size() && is_low(text[at + 1])) {
      visit(0x10000 + ((unit - 0xD800) << 10) + (text[at + 1] - 0xDC00), false);
      ++at;
    } else {
      visit(static_cast<char32_t>(unit), is_high(unit) || is_low(unit));
    }
  }
}

}  // namespace

std::u16string page_text_of(std::string_view native) {
  std::u16string text;
  // Each byte gives at most one UTF-16 unit, since a 4-byte sequence gives a pair.
  text.reserve(native.size());
  for (std::size_t at = 0; at < native.size();) {
    if (const auto scalar = next_scalar(native, at)) {
      append_utf16(text, *scalar);
    } else {
      // Only the one byte at `at` is consumed here, so "\xE2\x80" gives two byte surrogates.
      text += static_cast<char16_t>(kByteSurrogates + static_cast<std::uint8_t>(native[at++]));
    }
  }
  return text;
}

std::expected<std::string, std::string> native_of(std::u16string_view page_text) {
  std::string native;
  native.reserve(page_text.size());
  std::optional<char32_t> unpaired;
  // The walk goes on after the first bad surrogate, but only that first one is kept for the
  // message.
  each_unit(page_text, [&](char32_t unit, bool lone) {
    if (!lone) {
      append_utf8(native, unit);
    } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
      native += static_cast<char>(unit - kByteSurrogates);
    } else if (!unpaired) {
      unpaired = unit;
    }
  });
  if (unpaired) return std::unexpected("a string with the unpaired surrogate U+" + hex4(*unpaired));
  // Byte surrogates that together spell a character would name the path
  // that character spells: a second way to write one path, never sent.
  if (page_text_of(native) != page_text) {
    return std::unexpected(std::string("a string whose byte surrogates spell a character"));
  }
  return native;
}

// Valid scalars other than quote, backslash and controls below 0x20 are copied as their own bytes,
// so non-ASCII text and 0x7F stay unescaped.
std::string page_text_json(std::string_view native) {
  std::string json = "\"";
  json.reserve(native.size() + 2);
  for (std::size_t at = 0; at < native.size();) {
    const std::size_t start = at;
    const auto scalar = next_scalar(native, at);
    if (!scalar) {
      json += "\\udc";
      const char digits[] = "0123456789abcdef";
      const auto byte = static_cast<std::uint8_t>(native[at++]);
      json += digits[byte >> 4];
      json += digits[byte & 0xF];
      continue;
    }
    switch (*scalar) {
      case '"': json += "\\\""; break;
      case '\\': json += "\\\\"; break;
      case '\b': json += "\\b"; break;
      case '\f': json += "\\f"; break;
      case '\n': json += "\\n"; break;
      case '\r': json += "\\r"; break;
      case '\t': json += "\\t"; break;
      default:
        if (*scalar < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(*scalar));
          json += escape;
        } else {
          json.append(native, start, at - start);
        }
    }
  }
  json += '"';
  return json;
}

std::string shown_text(std::u16string_view page_text) {
  std::string shown;
  // A byte surrogate also shows as U+FFFD, so the result cannot be turned back into the path.
  each_unit(page_text, [&](char32_t unit, bool lone) { append_utf8(shown, lone ? 0xFFFD : unit); });
  return shown;
}

}  // namespace quillory::shell
