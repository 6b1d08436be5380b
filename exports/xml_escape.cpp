#include "exports/xml_escape.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "exports/byte_scan.h"

namespace quillory {

namespace {

// Bytes that are replaced (& < >) or dropped (controls other than tab, LF, CR).
constexpr std::array<bool, 256> kAttention = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = c != '\t' && c != '\n' && c != '\r';
  table['&'] = table['<'] = table['>'] = true;
  return table;
}();

// Candidates for kAttention, eight bytes at a time (a lambda, so that the
// scan inlines it).
constexpr auto kCandidates = [](std::uint64_t word) {
  using namespace byte_scan;
  return less_than(word, 0x20) | equal_to(word, '&') | equal_to(word, '<') | equal_to(word, '>');
};

}  // namespace

void append_xml_text(std::string& out, std::string_view text) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t run = 0;
  for (std::size_t i = byte_scan::find_first(data, 0, size, kCandidates); i < size;
       i = byte_scan::find_first(data, i + 1, size, kCandidates)) {
    const auto byte = static_cast<unsigned char>(data[i]);
    if (!kAttention[byte]) continue;
    out.append(data + run, i - run);
    run = i + 1;
    switch (byte) {
      case '&': out.append("&amp;"); break;
      case '<': out.append("&lt;"); break;
      case '>': out.append("&gt;"); break;
      default: break;  // a control character XML text may not hold
    }
  }
  out.append(data + run, size - run);
}

char* write_xml_text(char* dest, std::string_view text) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t run = 0;
  const auto copy = [&](const char* from, std::size_t count) {
    if (count == 0) return;  // `from` may be null for an empty view
    std::memcpy(dest, from, count);
    dest += count;
  };
  for (std::size_t i = byte_scan::find_first(data, 0, size, kCandidates); i < size;
       i = byte_scan::find_first(data, i + 1, size, kCandidates)) {
    const auto byte = static_cast<unsigned char>(data[i]);
    if (!kAttention[byte]) continue;
    copy(data + run, i - run);
    run = i + 1;
    switch (byte) {
      case '&': copy("&amp;", 5); break;
      case '<': copy("&lt;", 4); break;
      case '>': copy("&gt;", 4); break;
      default: break;
    }
  }
  copy(data + run, size - run);
  return dest;
}

std::string escape_xml_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_xml_text(out, text);
  return out;
}

}  // namespace quillory
