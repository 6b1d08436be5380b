#pragma once
// The tokens of one payload: pushes and pops of 32-bit ids, and values with
// a numbered key. Reading stops at the first token that does not fit.

#include <cstdint>
#include <span>

#include "reader/big_endian.h"

namespace quillory::reader {

enum class TokenKind : std::uint8_t {
  kValue,  // a value with a one-byte key
  kPush,
  kPop,
  kOther,  // read past without effect
  kEnd,    // the payload ends here (incomplete or undefined token)
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::uint8_t key = 0;     // kValue
  std::uint32_t id = 0;     // kPush
  std::uint32_t data = 0;   // kValue: offset of the data in the payload
  std::uint32_t size = 0;   // kValue: length of the data
  std::uint32_t next = 0;   // offset after the token; may pass the payload's end only for kOther
};

inline constexpr std::uint32_t kWidePushId = 0xFFFFFFFF;

// Reads the token at `pos` (< size) of a payload of `size` bytes; the forms
// other than short values, pops and the three narrow pushes.
Token read_rare_token(const std::uint8_t* p, std::uint32_t size, std::uint32_t pos);

// Reads the token at `pos` (< size) of a payload of `size` bytes. The forms
// that make up nearly every payload are read inline.
inline Token read_token(const std::uint8_t* p, std::uint32_t size, std::uint32_t pos) {
  const std::uint32_t left = size - pos;
  const std::uint8_t* q = p + pos;
  const std::uint8_t z = q[0];
  Token t;
  if (z >= 0x40 && z < 0x80) {
    if (left >= 2 && left - 2 >= q[1]) {
      t.kind = TokenKind::kValue;
      t.key = static_cast<std::uint8_t>(z - 0x40);
      t.data = pos + 2;
      t.size = q[1];
      t.next = t.data + t.size;
    }
    return t;
  }
  switch (z) {
    case 0xC0:
      t.kind = TokenKind::kPop;
      t.next = pos + 1;
      return t;
    case 0xC1:
      if (left >= 2) {
        t.kind = TokenKind::kPush;
        t.id = q[1];
        t.next = pos + 2;
      }
      return t;
    case 0xC2:
      if (left >= 3) {
        t.kind = TokenKind::kPush;
        t.id = ((q[1] & 0x7Fu) << 8 | q[2]) + 0x80;
        t.next = pos + 3;
      }
      return t;
    case 0xC3:
      if (left >= 4) {
        t.kind = TokenKind::kPush;
        t.id = ((q[1] & 0x3Fu) << 16 | q[2] << 8 | q[3]) + 0xC000;
        t.next = pos + 4;
      }
      return t;
    default:
      return read_rare_token(p, size, pos);
  }
}

// Calls `on_value(key, data)` for each value from the token at `start` up to
// the first push, pop or end of the payload: the values that share the path
// in effect at `start`.
template <class OnValue>
void for_each_value_from(std::span<const std::uint8_t> payload, std::uint32_t start,
                         OnValue&& on_value) {
  const auto size = static_cast<std::uint32_t>(payload.size());
  std::uint32_t pos = start;
  while (pos < size) {
    const Token t = read_token(payload.data(), size, pos);
    if (t.kind == TokenKind::kValue) {
      on_value(t.key, payload.subspan(t.data, t.size));
    } else if (t.kind != TokenKind::kOther) {
      return;
    }
    pos = t.next;
  }
}

}  // namespace quillory::reader
