/*
 * Lets JSON whose strings escape lone UTF-16 surrogates pass through a library that rejects them.
 * Before parsing, carry_lone_surrogates rewrites each escaped lone surrogate inside a string as an
 * escaped NUL followed by a private-use carrier. An escaped NUL becomes two, so a real NUL cannot
 * be mistaken for a carrier prefix. After parsing, page_text_of_carried decodes each string to
 * UTF-16 and turns NUL plus carrier back into the surrogate and NUL plus NUL into one NUL.
 */
#include "shell/json_lone_surrogates.h"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace quillory::shell {
namespace {

// A lone surrogate U+D800 + n is carried as NUL and U+E000 + n; NUL itself
// as two NULs. The library hands both back as valid UTF-8.
constexpr char32_t kCarrierBase = 0xE000;

// Returns the unit of a six-byte escape at the given position, accepting hex digits in either
// case. It returns nothing if fewer than six bytes remain or if a digit is not hex.
std::optional<char32_t> escaped_unit(std::string_view json, std::size_t at) {
  if (at + 6 > json.size() || json[at] != '\\' || json[at + 1] != 'u') return std::nullopt;
  char32_t unit = 0;
  for (std::size_t k = at + 2; k < at + 6; ++k) {
    const char c = json[k];
    unit <<= 4;
    if (c >= '0' && c <= '9') {
      unit |= static_cast<char32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      unit |= static_cast<char32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      unit |= static_cast<char32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return unit;
}

bool is_high(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string carry_lone_surrogates(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  bool in_string = false;
  // Outside strings every byte is copied. Inside, only backslashes and the closing quote need
  // handling. An escaped quote is consumed together with its backslash, so it never ends the
  // string.
  for (std::size_t at = 0; at < json.size();) {
    const char c = json[at];
    if (!in_string || (c != '\\' && c != '"')) {
      in_string = in_string || c == '"';
      out += c;
      ++at;
      continue;
    }
    if (c == '"') {
      in_string = false;
      out += c;
      ++at;
      continue;
    }
    const std::optional<char32_t> unit = escaped_unit(json, at);
    if (!unit) {  // any other escape, well-formed or not, is the library's
      out.append(json.substr(at, 2));
      at += 2;
      continue;
    }
    // A high unit followed directly by an escaped low unit is a valid pair, and its twelve bytes
    // pass unchanged.
    if (is_high(*unit)) {
      const std::optional<char32_t> next = escaped_unit(json, at + 6);
      if (next && is_low(*next)) {
        out.append(json.substr(at, 12));
        at += 12;
        continue;
      }
    }
    if (*unit == 0) {
      out += "\\u0000\\u0000";
    } else if (is_high(*unit) || is_low(*unit)) {
      char carried[16];
      std::snprintf(carried, sizeof carried, "\\u0000\\u%04X",
                    static_cast<unsigned>(kCarrierBase + (*unit - 0xD800)));
      out += carried;
    } else {
      out.append(json.substr(at, 6));
    }
    at += 6;
  }
  return out;
}

std::u16string page_text_of_carried(std::string_view decoded) {
  // The library's strings are valid UTF-8; decode them plainly.
  std::u16string text;
  text.reserve(decoded.size());
  bool after_nul = false;
  for (std::size_t at = 0; at < decoded.size();) {
    const auto lead = static_cast<std::uint8_t>(decoded[at]);
    // The input is valid UTF-8, so the lead byte alone gives the length. The mask keeps only the
    // payload bits below the length marker.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t scalar = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && at + k < decoded.size(); ++k) {
      scalar = (scalar << 6) | (static_cast<std::uint8_t>(decoded[at + k]) & 0x3F);
    }
    at += length;
    if (after_nul) {
      after_nul = false;
      if (scalar == 0) {
        text += u'\0';
        continue;
      }
      // The 0x800 carriers match the surrogates U+D800 to U+DFFF one for one.
      if (scalar >= kCarrierBase && scalar < kCarrierBase + 0x800) {
        text += static_cast<char16_t>(0xD800 + (scalar - kCarrierBase));
        continue;
      }
      text += u'\0';  // not carried by us: keep both as they came
    } else if (scalar == 0) {
      after_nul = true;
      continue;
    }
    // A scalar above the BMP becomes a pair. For example, U+1F600 leaves 0xF600, which gives D83D
    // and DE00.
    if (scalar < 0x10000) {
      text += static_cast<char16_t>(scalar);
    } else {
      text += static_cast<char16_t>(0xD800 + ((scalar - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((scalar - 0x10000) & 0x3FF));
    }
  }
  // A NUL with nothing after it is kept as a single NUL.
  if (after_nul) text += u'\0';
  return text;
}

}  // namespace quillory::shell
