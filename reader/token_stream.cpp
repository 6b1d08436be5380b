/*
 * Decodes the token forms that read_token leaves to it, choosing by the lead byte at pos. A branch
 * fills the Token only when its whole form fits in the bytes left. Otherwise the Token keeps its
 * default kind kEnd, which ends the payload.
 */
#include "reader/token_stream.h"

namespace quillory::reader {

Token read_rare_token(const std::uint8_t* p, std::uint32_t size, std::uint32_t pos) {
  Token t;
  const std::uint32_t left = size - pos;
  const std::uint8_t* q = p + pos;
  const std::uint8_t z = q[0];

  // A value whose length, one byte or two big-endian, sits at q[at] and
  // whose key bytes come before it.
  auto value = [&](std::uint32_t at, std::uint32_t width, TokenKind kind, std::uint8_t key) {
    // Both bounds are checked by subtracting from left, so a large length cannot overflow.
    // Example: FF 01 09 00 01 61 at pos 0 gives at 3, width 2, length 1, data 5 and next 6.
    if (left < at + width) return;
    const std::uint32_t length = width == 1 ? q[at] : read_be16(q + at);
    if (left - at - width < length) return;
    t.kind = kind;
    t.key = key;
    t.data = pos + at + width;
    t.size = length;
    t.next = t.data + length;
  };
  auto short_value = [&](std::uint32_t at, TokenKind kind, std::uint8_t key) {
    value(at, 1, kind, key);
  };
  auto long_value = [&](std::uint32_t at, TokenKind kind, std::uint8_t key) {
    value(at, 2, kind, key);
  };
  auto fixed = [&](std::uint32_t length, TokenKind kind) {
    if (left < length) return;
    t.kind = kind;
    t.next = pos + length;
  };

  if (z < 0x40) {
    if (z == 0x00) {
      short_value(1, TokenKind::kValue, 0);
    } else if (z == 0x01) {
      // This is checked before the general 01 form, which would otherwise read FF as the key and
      // 05 as a length.
      if (left >= 3 && q[1] == 0xFF && q[2] == 0x05) {
        // Passed over whole even when it runs past the end.
        t.kind = TokenKind::kOther;
        t.next = pos + 8;
      } else if (left >= 2) {
        short_value(2, TokenKind::kValue, q[1]);
      }
    } else {
      // Lead bytes 02 to 3F put z key bytes before a one-byte length, so 02 AA BB 01 7A is five
      // bytes.
      short_value(1 + z, TokenKind::kOther, 0);
    }
  } else if (z < 0x80) {
    short_value(1, TokenKind::kValue, static_cast<std::uint8_t>(z - 0x40));
  } else if (z < 0xC0) {
    // Lead bytes 80 to BF take one byte plus their low six bits, so 83 takes four bytes.
    fixed(1 + (z & 0x3F), TokenKind::kOther);
  } else if (z == 0xC0) {
    fixed(1, TokenKind::kPop);
  } else if (z == 0xC1) {
    fixed(2, TokenKind::kPush);
    if (t.kind == TokenKind::kPush) t.id = q[1];
  } else if (z == 0xC2) {
    fixed(3, TokenKind::kPush);
    if (t.kind == TokenKind::kPush) t.id = ((q[1] & 0x7Fu) << 8 | q[2]) + 0x80;
  } else if (z == 0xC3) {
    fixed(4, TokenKind::kPush);
    if (t.kind == TokenKind::kPush) t.id = ((q[1] & 0x3Fu) << 16 | q[2] << 8 | q[3]) + 0xC000;
  } else if (z < 0xFF) {
    fixed(1 + (z - 0xC0), TokenKind::kPush);
    t.id = kWidePushId;
  } else if (left >= 2) {
    const std::uint8_t n = q[1];
    if (n >= 1 && n <= 4) {
      if (left >= 2u + n) {
        // FF n with n from 1 to 4 puts n key bytes before a two-byte length. Only n of 1 gives a
        // value, keyed by that one byte.
        long_value(2 + n, n == 1 ? TokenKind::kValue : TokenKind::kOther, n == 1 ? q[2] : 0);
      }
    } else if (n >= 0x40 && n <= 0x80) {
      long_value(2, TokenKind::kValue, static_cast<std::uint8_t>(n - 0x40));
    }
  }
  return t;
}

}  // namespace quillory::reader
