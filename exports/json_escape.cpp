#include "exports/json_escape.h"

#include <array>
#include <cstdint>

#include "exports/byte_scan.h"

namespace quillory {

namespace {

// 1: always escaped; 2: lead byte of U+0080..U+00BF, escaped when the next
// byte makes it U+0080..U+009F.
constexpr std::array<std::uint8_t, 256> kAttention = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = 1;
  table['"'] = table['\\'] = table[0x7F] = 1;
  table[0xC2] = 2;
  return table;
}();

void append_unicode_escape(std::string& out, unsigned code) {
  constexpr char kHex[] = "0123456789abcdef";
  const char escape[6] = {'\\', 'u', '0', '0', kHex[(code >> 4) & 0xF], kHex[code & 0xF]};
  out.append(escape, sizeof escape);
}

}  // namespace

void append_json_escaped(std::string& out, std::string_view text) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  // Flags the same bytes as kAttention, so every position the scan returns is then classified by
  // the table.
  const auto candidates = [](std::uint64_t word) {
    using namespace byte_scan;
    return less_than(word, 0x20) | equal_to(word, '"') | equal_to(word, '\\') |
           equal_to(word, 0x7F) | equal_to(word, 0xC2);
  };
  // The bytes from run up to the current position are copied in one append before each escape.
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = byte_scan::find_first(data, 0, size, candidates); i < size;
       i = byte_scan::find_first(data, i + 1, size, candidates)) {
    const auto byte = static_cast<unsigned char>(data[i]);
    const std::uint8_t attention = kAttention[byte];
    if (attention == 2) {
      // A trailing 0xC2 with nothing after it is left to the final copy, raw.
      if (i + 1 >= size) continue;
      const auto next = static_cast<unsigned char>(data[i + 1]);
      if (next < 0x80 || next > 0x9F) continue;
      out.append(data + run, i - run);
      append_unicode_escape(out, next);
      // Skips the continuation byte, so the next scan starts after the pair.
      ++i;
      run = i + 1;
      continue;
    }
    out.append(data + run, i - run);
    run = i + 1;
    switch (byte) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      default: append_unicode_escape(out, byte); break;
    }
  }
  // Copies the tail after the last escape, or the whole text when nothing matched.
  out.append(data + run, size - run);
}

std::string escape_json_string(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_json_escaped(out, text);
  return out;
}

}  // namespace quillory
