/*
 * Checks read_token by writing each hex payload's tokens as words and comparing them with the
 * expected text. Also checks that for_each_value_from stops at the first push. A form that is cut
 * short or undefined yields kEnd, so only the words before it appear.
 */
#include "reader/token_stream.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <string>
#include <vector>

namespace quillory::reader {
namespace {

// Reads two hex digits per byte and skips spaces, so spaces may only fall between bytes. Adjacent
// literals in the cases join into one run of digits.
std::vector<std::uint8_t> hex(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') continue;
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    ++i;
  }
  return bytes;
}

// The tokens of a payload, one word each: "v<key>:<data hex>", "push<id>",
// "pop", "other".
std::string tokens(const std::vector<std::uint8_t>& payload) {
  std::string out;
  const auto size = static_cast<std::uint32_t>(payload.size());
  for (std::uint32_t pos = 0; pos < size;) {
    const Token t = read_token(payload.data(), size, pos);
    // kEnd must stop the loop: its next is 0, so going on would restart at the payload's start
    // forever.
    if (t.kind == TokenKind::kEnd) break;
    if (!out.empty()) out += ' ';
    switch (t.kind) {
      case TokenKind::kValue: {
        out += "v" + std::to_string(t.key) + ":";
        for (std::uint32_t i = 0; i < t.size; ++i) {
          char buf[3];
          std::snprintf(buf, sizeof buf, "%02x", payload[t.data + i]);
          out += buf;
        }
        // Only values are held inside the payload. kOther may pass its end, as 01 FF 05 does with
        // fewer than eight bytes, and the loop then ends because pos is no longer below size.
        EXPECT_LE(t.next, size);
        break;
      }
      case TokenKind::kPush: out += "push" + std::to_string(t.id); break;
      case TokenKind::kPop: out += "pop"; break;
      default: out += "other"; break;
    }
    pos = t.next;
  }
  return out;
}

struct TokenCase {
  const char* payload;
  const char* expected;
  // Lets gtest name each case by its payload.
  friend std::ostream& operator<<(std::ostream& os, const TokenCase& c) { return os << c.payload; }
};

class TokenTest : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenTest, ReadsTheFormsAndStopsAtTheFirstThatDoesNotFit) {
  EXPECT_EQ(tokens(hex(GetParam().payload)), GetParam().expected) << GetParam().payload;
}

// Worked ids: C2 FF FF is (0x7F << 8 | 0xFF) + 0x80 = 32895. C3 3F FF FF is 0x3FFFFF + 0xC000 =
// 4243455. C3 FF 00 00 masks to 0x3F0000 + 0xC000 = 4177920. C4 and FE both push 4294967295.
INSTANTIATE_TEST_SUITE_P(
    Forms, TokenTest,
    testing::Values(
        TokenCase{"C1 05 C2 80 01 41 02 61 62 C0 43 01 7A", "push5 push129 v1:6162 pop v3:7a"},
        TokenCase{"00 01 7A 40 00 7F 01 7A", "v0:7a v0: v63:7a"},
        TokenCase{"01 FF 04 61 62 63 64", "v255:61626364"},
        TokenCase{"01 09 00 41 00", "v9: v1:"},
        // 01 FF 05 is passed over as 8 bytes, even when fewer remain.
        TokenCase{"01 FF 05 61 62 63 64 65 41 00", "other v1:"},
        TokenCase{"01 FF 05 00", "other"},
        TokenCase{"01 FF 05", "other"},
        TokenCase{"02 AA BB 01 7A 41 00", "other v1:"},
        TokenCase{"80 BF" "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000" " 41 00",
                  "other other v1:"},
        TokenCase{"83 01 02 03 C0", "other pop"},
        TokenCase{"C1 00 C1 FF C2 00 00 C2 FF FF", "push0 push255 push128 push32895"},
        TokenCase{"C2 80 00", "push128"},  // the top bit of b0 is masked
        TokenCase{"C3 00 00 00 C3 3F FF FF C3 FF 00 00", "push49152 push4243455 push4177920"},
        TokenCase{"C4 00 00 00 00 FE" "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
                  "push4294967295 push4294967295"},
        TokenCase{"FF 01 09 00 01 61", "v9:61"},
        TokenCase{"FF 80 00 01 61 FF 40 00 00", "v64:61 v0:"},
        TokenCase{"FF 02 AA BB 00 01 61 FF 04 01 02 03 04 00 00 41 00", "other other v1:"},
        // Undefined FF forms and anything cut short end the payload.
        TokenCase{"41 00 FF 05 00 00 41 00", "v1:"},
        TokenCase{"41 00 FF 00 41 00", "v1:"},
        TokenCase{"41 00 FF 3F 00 00", "v1:"},
        TokenCase{"41 00 FF 81 00 00", "v1:"},
        TokenCase{"41 00 FF", "v1:"},
        TokenCase{"C1 05 41 05 61 62", "push5"},
        TokenCase{"41", ""},
        TokenCase{"01", ""},
        TokenCase{"01 09", ""},
        TokenCase{"01 09 02 61", ""},
        TokenCase{"02 AA", ""},
        TokenCase{"02 AA BB 02 61", ""},
        TokenCase{"84 01 02 03", ""},
        TokenCase{"C1", ""},
        TokenCase{"C2 80", ""},
        TokenCase{"C3 00 00", ""},
        TokenCase{"C5 00 00 00 00", ""},
        TokenCase{"FF 01 09 00", ""},
        TokenCase{"FF 01", ""},
        TokenCase{"FF 41 00 05 61", ""},
        TokenCase{"FF 02 AA BB 00 02 61", ""}));

// In 41 01 61 80 42 01 62 C1 07 43 01 63, the one-byte 80 is passed over, and the push at offset 7
// ends the walk from 0. From offset 9, only key 3 is seen.
TEST(TokenStreamTest, ValuesFromAStartShareItsPath) {
  const std::vector<std::uint8_t> payload = hex("41 01 61 80 42 01 62 C1 07 43 01 63");
  std::string seen;
  for_each_value_from(payload, 0, [&](std::uint8_t key, std::span<const std::uint8_t> data) {
    seen += std::to_string(key) + std::string(data.begin(), data.end()) + " ";
  });
  EXPECT_EQ(seen, "1a 2b ");
  seen.clear();
  for_each_value_from(payload, 9, [&](std::uint8_t key, std::span<const std::uint8_t> data) {
    seen += std::to_string(key) + std::string(data.begin(), data.end()) + " ";
  });
  EXPECT_EQ(seen, "3c ");
}

}  // namespace
}  // namespace quillory::reader
