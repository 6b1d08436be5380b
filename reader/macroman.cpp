/*
 * Decodes Mac OS Roman bytes to UTF-8. Bytes below 0x80 copy through, NUL dropped or kept by a
 * template flag, and high bytes look up UTF-8 sequences precomputed at compile time from the
 * character table. An eight-byte word test lets runs of plain ASCII copy with one memcpy, and text
 * that is all plain becomes a single copy. Callers either size the output exactly with
 * macroman_decoded_size or allow three bytes per input byte, the most any byte needs.
 */
#include "reader/macroman.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace quillory::reader {
namespace {

// The characters of bytes 0x80 to 0xFF, by the Unicode Consortium's
// published mapping for Mac OS Roman.
constexpr std::array<char16_t, 128> kHighCharacters = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // A0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // B0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // B8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // C0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // D0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // D8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // E0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // E8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // F0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // F8
};

// size is 2 or 3; an unused third byte is 0.
struct Utf8 {
  std::uint8_t size;
  std::array<char, 3> bytes;
};

constexpr Utf8 encode(char16_t c) {
  // Only two- and three-byte forms are made, as char16_t stays below 0x10000. Example: 0x00E9
  // gives 0xC0|3 and 0x80|0x29, that is C3 A9.
  if (c < 0x800) {
    return {2, {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0}};
  }
  return {3,
          {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
           static_cast<char>(0x80 | (c & 0x3F))}};
}

constexpr std::array<Utf8, 128> kHighUtf8 = [] {
  std::array<Utf8, 128> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = encode(kHighCharacters[i]);
  return table;
}();

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// True when the 8 bytes hold only 0x01 to 0x7F: they copy unchanged.
inline bool plain_ascii(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  const bool has_high = (word & kHighBits) != 0;
  // Subtracting 1 from each byte sets a high bit where a byte was 0, and ~word clears the ones
  // whose byte already had it, so any bit left marks a NUL.
  const bool has_zero = ((word - kOnes) & ~word & kHighBits) != 0;
  return !has_high && !has_zero;
}

// True when every byte is 0x01 to 0x7F, so that the text is a plain copy.
inline bool all_plain_ascii(const std::uint8_t* bytes, std::size_t size) {
  if (size < 8) {
    bool plain = true;
    // Byte minus 1 wraps 0 to 0xFF, so one compare checks 1 to 0x7F.
    for (std::size_t i = 0; i < size; ++i) plain &= static_cast<std::uint8_t>(bytes[i] - 1) < 0x7F;
    return plain;
  }
  // With i + 8 < size the last word is left to the overlapping check; size 20 checks offsets 0 and
  // 8, then 12.
  for (std::size_t i = 0; i + 8 < size; i += 8) {
    if (!plain_ascii(bytes + i)) return false;
  }
  return plain_ascii(bytes + size - 8);  // the last 8 bytes, overlapping
}

template <bool kKeepNul>
std::size_t decode_into(const std::uint8_t* bytes, std::size_t size, char* out) {
  if (all_plain_ascii(bytes, size)) {
    if (size != 0) std::memcpy(out, bytes, size);
    return size;
  }
  char* const start = out;
  std::size_t i = 0;
  while (i < size) {
    // Inside mixed text, whole plain words still copy at once; a word holding NUL or a high byte
    // advances one byte at a time until a plain word starts.
    if (i + 8 <= size && plain_ascii(bytes + i)) {
      std::memcpy(out, bytes + i, 8);
      out += 8;
      i += 8;
      continue;
    }
    const std::uint8_t b = bytes[i++];
    if (b < 0x80) {
      if (kKeepNul || b != 0) *out++ = static_cast<char>(b);
    } else {
      const Utf8& u = kHighUtf8[b - 0x80];
      // Three bytes are always within the room decode allows per input byte.
      out[0] = u.bytes[0];
      out[1] = u.bytes[1];
      if (u.size == 3) out[2] = u.bytes[2];
      out += u.size;
    }
  }
  return static_cast<std::size_t>(out - start);
}

template <bool kKeepNul>
std::string decode(std::span<const std::uint8_t> bytes) {
  std::string text;
  // Room for three bytes per input byte is made first, then the string is trimmed to the count
  // returned.
  text.resize_and_overwrite(bytes.size() * 3, [&](char* out, std::size_t) {
    return decode_into<kKeepNul>(bytes.data(), bytes.size(), out);
  });
  return text;
}

}  // namespace

std::size_t macroman_decoded_size(const std::uint8_t* bytes, std::size_t size) {
  std::size_t total = 0;
  std::size_t i = 0;
  while (i < size) {
    // Follows the same steps as decode_into<false>, so the count matches the bytes written.
    if (i + 8 <= size && plain_ascii(bytes + i)) {
      total += 8;
      i += 8;
      continue;
    }
    const std::uint8_t b = bytes[i++];
    if (b >= 0x80) {
      total += kHighUtf8[b - 0x80].size;
    } else if (b != 0) {
      ++total;
    }
  }
  return total;
}

std::size_t decode_macroman_into(const std::uint8_t* bytes, std::size_t size, char* out) {
  return decode_into<false>(bytes, size, out);
}

void append_macroman(std::string& text, const std::uint8_t* bytes, std::size_t size) {
  const std::size_t old_size = text.size();
  const std::size_t spare = text.capacity() - old_size;
  // Three bytes per input byte is the most any byte can take; when the spare
  // room is smaller, ask for exactly what is needed instead.
  const std::size_t room = size * 3 <= spare ? size * 3 : macroman_decoded_size(bytes, size);
  text.resize_and_overwrite(old_size + room, [&](char* out, std::size_t) {
    // The callback returns the whole new length, old text included.
    return old_size + decode_into<false>(bytes, size, out + old_size);
  });
}

std::string decode_macroman(std::span<const std::uint8_t> bytes) { return decode<false>(bytes); }

std::string decode_macroman_raw(std::span<const std::uint8_t> bytes) {
  return decode<true>(bytes);
}

}  // namespace quillory::reader
